#pragma once
// The event streams of the local API (GET /v1/events) for any number of
// clients. One receiver of the store's broadcast takes every announcement
// and serialises it once; all open streams share those bytes. A stream lives
// on the thread of the connection that opened it and never blocks that
// thread: it holds a bounded queue (a stream that falls behind loses its
// oldest events, as the broadcast itself drops them for a slow receiver) and
// ends when one write stays stuck past the write limit; the client then
// reconnects.
//
// Brings in Asio: include only from the server's own sources.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "app/api/post_gate.h"
#include "app/store/activity_store.h"

namespace pivra {

struct EventStreamLimits {
  std::chrono::milliseconds keep_alive{15000};   // quiet time before a keep-alive
  std::chrono::milliseconds write_limit{30000};  // a write stuck this long ends the stream
  std::size_t max_messages = 256;                // unsent events one stream may hold
  std::size_t max_bytes = 4 * 1024 * 1024;       // and their bytes (the newest is always kept)
};

// One announcement in its wire form, shared by every stream that sends it.
struct EventFrame {
  std::uint64_t number = 0;  // its number on the store's broadcast
  std::shared_ptr<const std::string> bytes;
};

class EventStream;
class EventFanout;

// The streams of one serving thread; used only on that thread.
class EventStreamThread {
 public:
  EventStreamThread(EventFanout& fanout, boost::asio::io_context& io)
      : fanout_(fanout), io_(io) {}
  EventStreamThread(const EventStreamThread&) = delete;
  EventStreamThread& operator=(const EventStreamThread&) = delete;

  EventFanout& fanout() { return fanout_; }
  boost::asio::io_context& io() { return io_; }

  void add(std::shared_ptr<EventStream> stream);
  void remove(EventStream& stream);
  // Hands each stream the frames announced after it opened, then writes.
  void deliver(const std::vector<EventFrame>& frames);
  // The channel closed: every stream sends what it holds, then ends.
  void finish_all();

 private:
  EventFanout& fanout_;
  boost::asio::io_context& io_;
  std::vector<std::shared_ptr<EventStream>> streams_;
};

// The one receiver of the store's announcements for every stream. It is
// subscribed only while streams are open, and runs on `io`, a thread that
// serves no connection.
class EventFanout {
 public:
  EventFanout(std::shared_ptr<ActivityStore> store, boost::asio::io_context& io,
              std::shared_ptr<PostGate> gate, EventStreamLimits limits);
  ~EventFanout();
  EventFanout(const EventFanout&) = delete;
  EventFanout& operator=(const EventFanout&) = delete;

  // Before serving starts: the stream list of one serving thread.
  EventStreamThread& add_thread(boost::asio::io_context& io);

  const EventStreamLimits& limits() const { return limits_; }

  // A stream opens: the number of the first announcement it gets, or nothing
  // when the store's channel is closed already.
  std::optional<std::uint64_t> register_stream();
  void unregister_stream();

 private:
  void drain();

  std::shared_ptr<ActivityStore> store_;
  boost::asio::io_context& io_;
  std::shared_ptr<PostGate> gate_;
  EventStreamLimits limits_;
  std::vector<std::unique_ptr<EventStreamThread>> threads_;

  std::mutex mutex_;  // guards the members below
  std::optional<BroadcastReceiver<ServerEvent>> receiver_;
  std::size_t open_streams_ = 0;
  bool closed_ = false;
};

// On `thread`'s own thread: takes `socket` over, sends `head` (the response
// head, already written out), then every announcement made from this call on
// until the client leaves, a write stays stuck, or the store's channel closes.
// `chunked`: the body goes out in HTTP/1.1 chunks.
void open_event_stream(EventStreamThread& thread, boost::asio::ip::tcp::socket socket,
                       std::string head, bool chunked);

}  // namespace pivra
