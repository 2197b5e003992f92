#pragma once
// A bounded many-receiver channel: every receiver sees every message sent
// after it subscribed, in send order. Sending never waits. The channel keeps
// only the last `capacity` messages; a receiver that falls further behind
// loses the oldest ones and is told how many on its next receive.
//
// All receivers share one ring of messages, so a send costs the same whether
// there are one or a hundred receivers: it stores the message once and wakes
// only receivers that are actually waiting.
//
// A receiver may be used by one thread at a time. Besides the blocking
// receives it offers a one-shot readiness callback, so an event loop can wait
// for the next message without parking a thread in `recv`.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pivra {

// The receiver fell behind and the channel dropped `missed` messages it had
// not read; the next receive gives the oldest message still held.
struct Lagged {
  std::uint64_t missed = 0;
  bool operator==(const Lagged&) const = default;
};
// Nothing to read now (try_recv) or within the time limit (recv_for).
struct Empty {
  bool operator==(const Empty&) const = default;
};
// The sender closed the channel and every held message was read.
struct Closed {
  bool operator==(const Closed&) const = default;
};

template <class T>
using Received = std::variant<T, Lagged, Empty, Closed>;

// A message as the channel holds it, without a copy. Messages are numbered
// from 0 in send order; `number` is this one's.
template <class T>
struct SharedMessage {
  std::uint64_t number = 0;
  std::shared_ptr<const T> message;
};

namespace broadcast_detail {

template <class T>
struct Core {
  explicit Core(std::size_t capacity) : slots(capacity == 0 ? 1 : capacity) {}

  struct Watcher {
    std::uint64_t receiver_id;
    std::function<void()> callback;
  };

  std::mutex mutex;
  std::condition_variable arrived;
  // Message number n lives in slots[n % size] while n >= tail - size.
  std::vector<std::shared_ptr<const T>> slots;
  std::uint64_t tail = 0;  // number of the next message to be sent
  std::size_t receivers = 0;
  std::size_t blocked = 0;  // receivers parked on `arrived`
  std::uint64_t next_receiver_id = 0;
  bool closed = false;
  std::vector<Watcher> watchers;  // one-shot readiness callbacks

  std::uint64_t oldest_held() const { return tail > slots.size() ? tail - slots.size() : 0; }

  // Wakes everything that waits for a change; called with `mutex` held,
  // returns the callbacks to run once it is released.
  std::vector<Watcher> take_watchers_and_wake() {
    if (blocked > 0) arrived.notify_all();
    std::vector<Watcher> ready;
    ready.swap(watchers);
    return ready;
  }

  static void run(std::vector<Watcher>& ready) {
    for (auto& w : ready) w.callback();
  }
};

} // namespace broadcast_detail

template <class T>
class BroadcastSender;

template <class T>
class BroadcastReceiver {
 public:
  BroadcastReceiver(BroadcastReceiver&& other) noexcept
      : core_(std::move(other.core_)), next_(other.next_), id_(other.id_) {}
  BroadcastReceiver& operator=(BroadcastReceiver&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
      next_ = other.next_;
      id_ = other.id_;
    }
    return *this;
  }
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  BroadcastReceiver& operator=(const BroadcastReceiver&) = delete;
  ~BroadcastReceiver() { release(); }

  // The next message, a lag notice, Empty when nothing is there yet, or Closed.
  Received<T> try_recv() {
    std::shared_ptr<const T> message;
    {
      std::lock_guard lock(core_->mutex);
      if (auto other = take_locked(message)) return *other;
    }
    return T(*message);
  }

  // As try_recv, but hands out the held message itself, shared.
  Received<SharedMessage<T>> try_recv_shared() {
    std::shared_ptr<const T> message;
    std::lock_guard lock(core_->mutex);
    if (auto other = take_locked(message)) return std::visit(ForwardOther<SharedMessage<T>>{}, *other);
    return SharedMessage<T>{next_ - 1, std::move(message)};
  }

  // Waits for a message, a lag notice or the close; never returns Empty.
  Received<T> recv() {
    std::shared_ptr<const T> message;
    {
      std::unique_lock lock(core_->mutex);
      ++core_->blocked;
      core_->arrived.wait(lock, [&] { return ready_locked(); });
      --core_->blocked;
      if (auto other = take_locked(message)) return *other;
    }
    return T(*message);
  }

  // As recv, but gives Empty when nothing arrived within `timeout`.
  template <class Rep, class Period>
  Received<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::shared_ptr<const T> message;
    {
      std::unique_lock lock(core_->mutex);
      ++core_->blocked;
      core_->arrived.wait_for(lock, timeout, [&] { return ready_locked(); });
      --core_->blocked;
      if (auto other = take_locked(message)) return *other;
    }
    return T(*message);
  }

  // Calls `callback` once, as soon as a receive would not give Empty: at once
  // (on this thread) when that is already so, else on the thread that sends
  // the next message or closes the channel, after the channel's lock was
  // released. A second call before the first fired replaces the callback.
  // The callback must not block; it typically schedules the real receive.
  void on_ready(std::function<void()> callback) {
    {
      std::lock_guard lock(core_->mutex);
      if (!ready_locked()) {
        for (auto& w : core_->watchers) {
          if (w.receiver_id == id_) {
            w.callback = std::move(callback);
            return;
          }
        }
        core_->watchers.push_back({id_, std::move(callback)});
        return;
      }
      drop_watcher_locked();
    }
    callback();
  }

  // Withdraws a pending callback. True when it was withdrawn and will never
  // run; false when there was none or it has already been taken for running.
  bool cancel_on_ready() {
    std::lock_guard lock(core_->mutex);
    return drop_watcher_locked();
  }

 private:
  friend class BroadcastSender<T>;
  using Core = broadcast_detail::Core<T>;

  BroadcastReceiver(std::shared_ptr<Core> core, std::uint64_t next, std::uint64_t id)
      : core_(std::move(core)), next_(next), id_(id) {}

  bool ready_locked() const { return next_ < core_->tail || core_->closed; }

  // Carries a non-message result over to another message type.
  template <class U>
  struct ForwardOther {
    Received<U> operator()(const T&) const { return Empty{}; }  // never asked for
    Received<U> operator()(const Lagged& lagged) const { return lagged; }
    Received<U> operator()(const Empty& empty) const { return empty; }
    Received<U> operator()(const Closed& closed) const { return closed; }
  };

  // Either fills `message` and advances, or returns the non-message result.
  std::optional<Received<T>> take_locked(std::shared_ptr<const T>& message) {
    const std::uint64_t oldest = core_->oldest_held();
    if (next_ < oldest) {
      const std::uint64_t missed = oldest - next_;
      next_ = oldest;
      return Received<T>(Lagged{missed});
    }
    if (next_ < core_->tail) {
      message = core_->slots[next_ % core_->slots.size()];
      ++next_;
      return std::nullopt;
    }
    if (core_->closed) return Received<T>(Closed{});
    return Received<T>(Empty{});
  }

  bool drop_watcher_locked() {
    auto& watchers = core_->watchers;
    for (auto it = watchers.begin(); it != watchers.end(); ++it) {
      if (it->receiver_id == id_) {
        watchers.erase(it);
        return true;
      }
    }
    return false;
  }

  void release() {
    if (!core_) return;
    std::function<void()> dropped;  // destroyed after the lock is released
    {
      std::lock_guard lock(core_->mutex);
      auto& watchers = core_->watchers;
      for (auto it = watchers.begin(); it != watchers.end(); ++it) {
        if (it->receiver_id == id_) {
          dropped = std::move(it->callback);
          watchers.erase(it);
          break;
        }
      }
      --core_->receivers;
    }
    core_.reset();
  }

  std::shared_ptr<Core> core_;
  std::uint64_t next_ = 0;  // number of the next message this receiver reads
  std::uint64_t id_ = 0;
};

template <class T>
class BroadcastSender {
 public:
  explicit BroadcastSender(std::size_t capacity) : core_(std::make_shared<Core>(capacity)) {}
  BroadcastSender(BroadcastSender&&) noexcept = default;
  BroadcastSender& operator=(BroadcastSender&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  BroadcastSender(const BroadcastSender&) = delete;
  BroadcastSender& operator=(const BroadcastSender&) = delete;
  ~BroadcastSender() { close(); }

  // A receiver of every message sent after this call.
  BroadcastReceiver<T> subscribe() {
    std::lock_guard lock(core_->mutex);
    ++core_->receivers;
    return BroadcastReceiver<T>(core_, core_->tail, core_->next_receiver_id++);
  }

  // Stores the message for every current receiver and returns how many there
  // are; with none (or after close) the message is dropped and 0 returned.
  std::size_t send(T message) {
    auto stored = std::make_shared<const T>(std::move(message));
    std::size_t reached = 0;
    std::vector<typename Core::Watcher> ready;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->closed || core_->receivers == 0) return 0;
      reached = core_->receivers;
      // The replaced message is released after the lock, with `stored`.
      core_->slots[core_->tail % core_->slots.size()].swap(stored);
      ++core_->tail;
      ready = core_->take_watchers_and_wake();
    }
    Core::run(ready);
    return reached;
  }

  // Ends the channel: receivers read what is held, then get Closed.
  void close() {
    if (!core_) return;
    std::vector<typename Core::Watcher> ready;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->closed) return;
      core_->closed = true;
      ready = core_->take_watchers_and_wake();
    }
    Core::run(ready);
  }

  // How many messages were sent so far: the number the next one will carry.
  std::uint64_t sent_count() const {
    std::lock_guard lock(core_->mutex);
    return core_->tail;
  }

  std::size_t receiver_count() const {
    std::lock_guard lock(core_->mutex);
    return core_->receivers;
  }

 private:
  using Core = broadcast_detail::Core<T>;
  std::shared_ptr<Core> core_;
};

} // namespace pivra
