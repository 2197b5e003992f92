/*
 * Carries messages and the stop signal between threads, each channel under its own mutex. Senders
 * change the state, release the lock and then wake the connection, which collects messages with
 * take. A ShutdownSender and its receivers share one ShutdownSignal, which records a change before
 * it calls the watchers.
 */
#include "app/phone/link_channels.h"

#include <vector>

namespace pivra {

bool OutboundQueue::push(DesktopMessage message) {
  {
    std::lock_guard lock(mutex_);
    if (receiving_closed_) return false;
    messages_.push_back(std::move(message));
  }
  // Called after the lock is released, so a wake that goes straight to take does not deadlock on
  // mutex_.
  wake_();
  return true;
}

void OutboundQueue::close_sending() {
  {
    std::lock_guard lock(mutex_);
    if (sending_closed_) return;
    sending_closed_ = true;
  }
  wake_();
}

QueueTake OutboundQueue::take() {
  std::lock_guard lock(mutex_);
  if (!messages_.empty()) {
    QueueTake taken{std::move(messages_.front()), false};
    messages_.pop_front();
    return taken;
  }
  // Closed is reported only here, with the queue empty, so messages pushed before the sender went
  // are delivered first.
  return QueueTake{std::nullopt, sending_closed_};
}

void OutboundQueue::close_receiving() {
  std::lock_guard lock(mutex_);
  receiving_closed_ = true;
  messages_.clear();
}

bool OutboundQueue::receiving_closed() const {
  std::lock_guard lock(mutex_);
  return receiving_closed_;
}

OutboundSender& OutboundSender::operator=(OutboundSender&& other) noexcept {
  if (this != &other) {
    // The old queue is closed before its pointer is overwritten; afterwards its connection could
    // no longer be told.
    if (queue_) queue_->close_sending();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

OutboundSender::~OutboundSender() {
  if (queue_) queue_->close_sending();
}

bool FileQueue::send(DesktopMessage message) {
  {
    std::unique_lock lock(mutex_);
    // With four messages waiting, a sender sleeps here until take frees a place or close_receiving
    // ends the wait; the closed flag is tested again because either may have woken it.
    room_.wait(lock, [this] { return receiving_closed_ || messages_.size() < kCapacity; });
    if (receiving_closed_) return false;
    messages_.push_back(std::move(message));
  }
  wake_();
  return true;
}

std::optional<DesktopMessage> FileQueue::take() {
  std::optional<DesktopMessage> taken;
  {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return std::nullopt;
    taken = std::move(messages_.front());
    messages_.pop_front();
  }
  room_.notify_one();
  return taken;
}

void FileQueue::close_receiving() {
  {
    std::lock_guard lock(mutex_);
    receiving_closed_ = true;
    messages_.clear();
  }
  // Every blocked sender has to return false, so waking one is not enough.
  room_.notify_all();
}

class ShutdownSignal {
 public:
  std::mutex mutex;
  bool value = false;
  bool sender_gone = false;
  std::uint64_t version = 0;  // raised with every change
  std::size_t receivers = 0;
  std::uint64_t next_watch_id = 0;
  std::map<std::uint64_t, Wake> watchers;

  // Records a change and calls every watcher once the lock is released.
  template <class Change>
  void change(Change apply) {
    // The wakes are copied so that they run without the lock and may call changed; a copied wake
    // can therefore still run after its receiver was dropped.
    std::vector<Wake> to_wake;
    {
      std::lock_guard lock(mutex);
      apply();
      ++version;
      for (const auto& [id, wake] : watchers) to_wake.push_back(wake);
    }
    for (const Wake& wake : to_wake) wake();
  }
};

ShutdownReceiver::ShutdownReceiver(std::shared_ptr<ShutdownSignal> signal) : signal_(std::move(signal)) {
  std::lock_guard lock(signal_->mutex);
  // Nothing moves this forward later, so changed stays true after the first change.
  seen_version_ = signal_->version;
  ++signal_->receivers;
}

ShutdownReceiver::ShutdownReceiver(const ShutdownReceiver& other) : signal_(other.signal_) {
  std::lock_guard lock(signal_->mutex);
  // The copy inherits the version, so a change already missed by the original shows in the copy
  // too; the watch is not copied.
  seen_version_ = other.seen_version_;
  ++signal_->receivers;
}

ShutdownReceiver::~ShutdownReceiver() {
  std::lock_guard lock(signal_->mutex);
  --signal_->receivers;
  if (watch_id_) signal_->watchers.erase(*watch_id_);
}

bool ShutdownReceiver::changed() const {
  std::lock_guard lock(signal_->mutex);
  return signal_->sender_gone || signal_->version != seen_version_;
}

void ShutdownReceiver::watch(Wake wake) {
  std::lock_guard lock(signal_->mutex);
  // A receiver has one watch at most; a new one replaces the old.
  if (watch_id_) signal_->watchers.erase(*watch_id_);
  watch_id_ = signal_->next_watch_id++;
  signal_->watchers.emplace(*watch_id_, std::move(wake));
}

ShutdownSender::ShutdownSender() : signal_(std::make_shared<ShutdownSignal>()) {}

ShutdownSender& ShutdownSender::operator=(ShutdownSender&& other) noexcept {
  if (this != &other) {
    drop();
    signal_ = std::move(other.signal_);
  }
  return *this;
}

ShutdownSender::~ShutdownSender() { drop(); }

void ShutdownSender::drop() {
  if (!signal_) return;  // moved from
  // The flag is set before the wakes run, so a woken receiver already sees the sender gone.
  signal_->change([this] { signal_->sender_gone = true; });
  signal_.reset();
}

ShutdownReceiver ShutdownSender::subscribe() const { return ShutdownReceiver(signal_); }

bool ShutdownSender::has_receivers() const {
  std::lock_guard lock(signal_->mutex);
  return signal_->receivers > 0;
}

void ShutdownSender::raise() {
  signal_->change([this] { signal_->value = true; });
}

} // namespace pivra
