#include "app/api/event_streams.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <utility>
#include <variant>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "app/api/event_frame.h"

namespace pivra {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using Bytes = std::shared_ptr<const std::string>;

// Drops the first `n` bytes of a buffer sequence.
void drop_front(std::vector<net::const_buffer>& buffers, std::size_t n) {
  std::size_t whole = 0;
  while (whole < buffers.size() && n >= buffers[whole].size()) n -= buffers[whole++].size();
  buffers.erase(buffers.begin(), buffers.begin() + static_cast<std::ptrdiff_t>(whole));
  if (!buffers.empty()) buffers.front() += n;
}

class EventStream : public std::enable_shared_from_this<EventStream> {
 public:
  // `first`: the number of the first announcement it sends; nothing when it
  // is not registered with the fan-out (the channel has closed).
  EventStream(EventStreamThread& thread, tcp::socket socket, std::string head, bool chunked,
              std::optional<std::uint64_t> first)
      : thread_(thread),
        limits_(thread.fanout().limits()),
        socket_(std::move(socket)),
        timer_(thread.io()),
        head_(std::move(head)),
        chunked_(chunked),
        registered_(first.has_value()),
        first_(first.value_or(0)) {}

  std::size_t index = 0;  // place in the thread's list

  std::uint64_t first() const { return first_; }

  void start() {
    boost::system::error_code ignored;
    socket_.non_blocking(true, ignored);
    last_sent_ = Clock::now();
    timer_.expires_at(last_sent_ + limits_.keep_alive);
    wait_for_timer();
    watch_for_close();
    flush();
  }

  void push(const Bytes& bytes) {
    if (ended_ || finishing_) return;
    pending_bytes_ += bytes->size();
    pending_.push_back(bytes);
    while (pending_.size() > limits_.max_messages ||
           (pending_bytes_ > limits_.max_bytes && pending_.size() > 1)) {
      pending_bytes_ -= pending_.front()->size();
      pending_.pop_front();
    }
  }

  // Sends everything held unless a write is under way: at once as far as
  // the socket takes it (most writes end there, with no wait and no
  // handler), the rest asynchronously.
  void flush() {
    if (writing_ || ended_) return;
    if (pending_.empty() && head_.empty()) {
      if (finishing_) send_end();
      return;
    }
    buffers_.clear();
    if (!head_.empty()) buffers_.emplace_back(head_.data(), head_.size());
    if (!pending_.empty()) {
      if (chunked_) {
        const int n = std::snprintf(chunk_head_.data(), chunk_head_.size(), "%zx\r\n", pending_bytes_);
        buffers_.emplace_back(chunk_head_.data(), static_cast<std::size_t>(n));
      }
      for (auto& bytes : pending_) {
        buffers_.emplace_back(bytes->data(), bytes->size());
        in_flight_.push_back(std::move(bytes));
      }
      if (chunked_) buffers_.emplace_back(kChunkEnd.data(), kChunkEnd.size());
      pending_.clear();
      pending_bytes_ = 0;
    }
    // A failure here is left to the asynchronous write to report, so that a
    // stream never ends while its thread walks the list of streams.
    boost::system::error_code error;
    const std::size_t sent = socket_.send(buffers_, 0, error);
    if (!error && sent == net::buffer_size(buffers_)) {
      in_flight_.clear();
      head_.clear();
      last_sent_ = Clock::now();
      return;
    }
    drop_front(buffers_, error ? 0 : sent);
    write(buffers_);
  }

  // The channel closed: what is held goes out, then the end of the body.
  void finish() {
    finishing_ = true;
    flush();
  }

  // `abort`: reset the connection instead of closing it, so that the kernel
  // drops what it still holds for a client that does not read.
  void end(bool abort = false) {
    if (ended_) return;
    ended_ = true;
    thread_.remove(*this);
    if (registered_) thread_.fanout().unregister_stream();
    pending_.clear();
    boost::system::error_code ignored;
    timer_.cancel();
    if (abort) {
      socket_.set_option(net::socket_base::linger(true, 0), ignored);
    } else {
      socket_.shutdown(tcp::socket::shutdown_both, ignored);
    }
    socket_.close(ignored);
  }

 private:
  static constexpr std::string_view kChunkEnd = "\r\n";
  static constexpr std::string_view kLastChunk = "0\r\n\r\n";

  template <class Buffers>
  void write(const Buffers& buffers) {
    writing_ = true;
    write_started_ = Clock::now();
    // The timer waits at most until the write limit of this write.
    if (timer_.expiry() > write_started_ + limits_.write_limit) {
      timer_.expires_at(write_started_ + limits_.write_limit);
    }
    net::async_write(socket_, buffers,
                     [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                       self->written(error);
                     });
  }

  void written(const boost::system::error_code& error) {
    writing_ = false;
    in_flight_.clear();
    if (ended_) return;
    if (error || ending_) {
      end();
      return;
    }
    head_.clear();
    last_sent_ = Clock::now();
    flush();
  }

  void send_end() {
    if (!chunked_) {
      end();
      return;
    }
    ending_ = true;
    write(net::buffer(kLastChunk.data(), kLastChunk.size()));
  }

  // One timer serves the keep-alive and the write limit; it is moved only
  // when a write would need it sooner, so most writes leave it alone. Exactly
  // one wait is outstanding: a moved timer's cancelled wait arms the next.
  void wait_for_timer() {
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code&) {
      self->on_timer();
    });
  }

  void on_timer() {
    if (ended_) return;
    const auto now = Clock::now();
    if (writing_ && now - write_started_ >= limits_.write_limit) {
      end(/*abort=*/true);
      return;
    }
    if (!writing_ && now - last_sent_ >= limits_.keep_alive) {
      static const Bytes keep_alive = std::make_shared<const std::string>(kKeepAliveBytes);
      push(keep_alive);
      flush();
    }
    const auto next = writing_
                          ? write_started_ + std::min(limits_.write_limit, limits_.keep_alive)
                          : last_sent_ + limits_.keep_alive;
    timer_.expires_at(next);
    wait_for_timer();
  }

  // Any end of the client's side (close, reset) ends the stream at once
  // instead of at the next write; what the client sends is dropped.
  void watch_for_close() {
    socket_.async_read_some(net::buffer(sink_), [self = shared_from_this()](
                                                    const boost::system::error_code& error, std::size_t) {
      if (self->ended_) return;
      if (error) {
        self->end();
        return;
      }
      self->watch_for_close();
    });
  }

  EventStreamThread& thread_;
  const EventStreamLimits& limits_;
  tcp::socket socket_;
  net::steady_timer timer_;
  std::string head_;  // the response head, until it is written
  const bool chunked_;
  const bool registered_;
  const std::uint64_t first_;

  std::deque<Bytes> pending_;
  std::size_t pending_bytes_ = 0;
  std::vector<Bytes> in_flight_;  // kept alive while their bytes are written
  std::vector<net::const_buffer> buffers_;
  std::array<char, 24> chunk_head_{};
  std::array<char, 512> sink_{};

  Clock::time_point last_sent_;
  Clock::time_point write_started_;
  bool writing_ = false;
  bool finishing_ = false;
  bool ending_ = false;  // the last chunk is being written
  bool ended_ = false;
};

void EventStreamThread::add(std::shared_ptr<EventStream> stream) {
  stream->index = streams_.size();
  streams_.push_back(std::move(stream));
}

void EventStreamThread::remove(EventStream& stream) {
  const std::size_t at = stream.index;
  if (at >= streams_.size() || streams_[at].get() != &stream) return;
  // Keeps the stream alive until the caller is done with it.
  std::shared_ptr<EventStream> keep = std::move(streams_[at]);
  if (at + 1 < streams_.size()) {
    streams_[at] = std::move(streams_.back());
    streams_[at]->index = at;
  }
  streams_.pop_back();
}

void EventStreamThread::deliver(const std::vector<EventFrame>& frames) {
  for (const auto& stream : streams_) {
    for (const auto& frame : frames) {
      if (frame.number >= stream->first()) stream->push(frame.bytes);
    }
    stream->flush();
  }
}

void EventStreamThread::finish_all() {
  // Finishing may end a stream, which leaves this list.
  const auto streams = streams_;
  for (const auto& stream : streams) stream->finish();
}

EventFanout::EventFanout(std::shared_ptr<ActivityStore> store, net::io_context& io,
                         std::shared_ptr<PostGate> gate, EventStreamLimits limits)
    : store_(std::move(store)), io_(io), gate_(std::move(gate)), limits_(limits) {}

EventFanout::~EventFanout() {
  std::lock_guard lock(mutex_);
  receiver_.reset();
}

EventStreamThread& EventFanout::add_thread(net::io_context& io) {
  threads_.push_back(std::make_unique<EventStreamThread>(*this, io));
  return *threads_.back();
}

std::optional<std::uint64_t> EventFanout::register_stream() {
  std::lock_guard lock(mutex_);
  if (closed_) return std::nullopt;
  if (open_streams_++ == 0) {
    receiver_.emplace(store_->subscribe());
    net::post(io_, [this] { drain(); });
  }
  // Taken after subscribing, so the receiver holds every announcement from here on.
  return store_->announcement_count();
}

void EventFanout::unregister_stream() {
  std::lock_guard lock(mutex_);
  // With no stream left the store stops keeping announcements for us.
  if (--open_streams_ == 0) receiver_.reset();
}

void EventFanout::drain() {
  std::vector<SharedMessage<ServerEvent>> messages;
  bool closed = false;
  {
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    for (bool more = true; more;) {
      auto received = receiver_->try_recv_shared();
      if (auto* message = std::get_if<SharedMessage<ServerEvent>>(&received)) {
        messages.push_back(std::move(*message));
      } else if (std::holds_alternative<Closed>(received)) {
        closed = true;
        more = false;
      } else if (std::holds_alternative<Empty>(received)) {
        more = false;
      }  // Lagged: the lost messages are skipped without a word.
    }
    if (closed) {
      closed_ = true;
    } else {
      receiver_->on_ready([this, gate = gate_] { gate->post(io_.get_executor(), [this] { drain(); }); });
    }
  }
  if (!messages.empty()) {
    auto frames = std::make_shared<std::vector<EventFrame>>();
    frames->reserve(messages.size());
    for (const auto& message : messages) {
      frames->push_back(
          EventFrame{message.number, std::make_shared<const std::string>(api_event_json(*message.message))});
    }
    messages.clear();  // the store's copies are not needed past this point
    for (auto& thread : threads_) {
      net::post(thread->io(), [thread = thread.get(), frames] { thread->deliver(*frames); });
    }
  }
  if (closed) {
    for (auto& thread : threads_) {
      net::post(thread->io(), [thread = thread.get()] { thread->finish_all(); });
    }
  }
}

void open_event_stream(EventStreamThread& thread, tcp::socket socket, std::string head,
                       bool chunked) {
  const auto first = thread.fanout().register_stream();
  auto stream =
      std::make_shared<EventStream>(thread, std::move(socket), std::move(head), chunked, first);
  if (first) thread.add(stream);
  stream->start();
  if (!first) stream->finish();
}

}  // namespace pivra
