#pragma once
// The channels that connect a phone connection's task with the rest of the
// application. Each one calls its `wake` function (outside its lock) when the
// connection has something new to look at; the connection's task supplies
// it when it makes the channel.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "phone/desktop_message.h"

namespace pivra {

using Wake = std::function<void()>;

// What a connection's receiving side finds in a queue.
struct QueueTake {
  std::optional<DesktopMessage> message;
  bool closed = false;  // no message and no sender left
};

// A registered connection's unbounded queue of messages to its phone. The hub
// keeps the only sender (OutboundSender); messages queued before the sender
// went are still handed out before the queue reports closed.
class OutboundQueue {
 public:
  explicit OutboundQueue(Wake wake) : wake_(std::move(wake)) {}
  OutboundQueue(const OutboundQueue&) = delete;
  OutboundQueue& operator=(const OutboundQueue&) = delete;

  // False when the receiving side is closed (the connection has ended).
  bool push(DesktopMessage message);
  void close_sending();

  QueueTake take();
  // Drops what waits and refuses everything from now on.
  void close_receiving();
  bool receiving_closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<DesktopMessage> messages_;
  bool sending_closed_ = false;
  bool receiving_closed_ = false;
  Wake wake_;
};

// The sending side of an OutboundQueue, kept by the hub under the device id.
// Dropping it (replaced by a newer connection's, removed with the phone, or
// cleared when the bridge stops) closes the queue for its connection.
class OutboundSender {
 public:
  explicit OutboundSender(std::shared_ptr<OutboundQueue> queue) : queue_(std::move(queue)) {}
  OutboundSender(OutboundSender&& other) noexcept = default;
  OutboundSender& operator=(OutboundSender&& other) noexcept;
  OutboundSender(const OutboundSender&) = delete;
  OutboundSender& operator=(const OutboundSender&) = delete;
  ~OutboundSender();

  bool push(DesktopMessage message) const { return queue_->push(std::move(message)); }
  bool receiving_closed() const { return queue_->receiving_closed(); }
  bool sends_to(const OutboundQueue& queue) const { return queue_.get() == &queue; }

 private:
  std::shared_ptr<OutboundQueue> queue_;
};

// A connection's queue of file messages, bounded so that a sending thread
// waits for the connection instead of filling memory.
class FileQueue {
 public:
  static constexpr std::size_t kCapacity = 4;

  explicit FileQueue(Wake wake) : wake_(std::move(wake)) {}
  FileQueue(const FileQueue&) = delete;
  FileQueue& operator=(const FileQueue&) = delete;

  // Waits while the queue is full; false once the connection has ended (the
  // message is then dropped). For plain threads only, never the runtime.
  bool send(DesktopMessage message);

  std::optional<DesktopMessage> take();
  // Drops what waits, refuses later sends and frees every waiting sender.
  void close_receiving();

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<DesktopMessage> messages_;
  bool receiving_closed_ = false;
  Wake wake_;
};

// A watch signal of one boolean, false at first, that stops the bridge. The
// accept loop and every connection hold a receiver; each change (a raised
// value, or the sender gone) wakes them.
class ShutdownSignal;

class ShutdownReceiver {
 public:
  explicit ShutdownReceiver(std::shared_ptr<ShutdownSignal> signal);
  ShutdownReceiver(const ShutdownReceiver& other);
  ShutdownReceiver& operator=(const ShutdownReceiver&) = delete;
  ~ShutdownReceiver();

  // The value changed since this receiver was made, or the sender is gone.
  bool changed() const;
  // Calls `wake` on every later change until this receiver is dropped.
  void watch(Wake wake);

 private:
  std::shared_ptr<ShutdownSignal> signal_;
  std::uint64_t seen_version_ = 0;
  std::optional<std::uint64_t> watch_id_;
};

class ShutdownSender {
 public:
  ShutdownSender();
  ShutdownSender(ShutdownSender&&) noexcept = default;
  ShutdownSender& operator=(ShutdownSender&& other) noexcept;
  ShutdownSender(const ShutdownSender&) = delete;
  ~ShutdownSender();  // a change for every receiver

  ShutdownReceiver subscribe() const;
  bool has_receivers() const;
  void raise();

 private:
  void drop();

  std::shared_ptr<ShutdownSignal> signal_;
};

} // namespace pivra
