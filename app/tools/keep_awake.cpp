/*
 * Passes on/off values through a mutex-guarded queue to a loop that applies them one at a time;
 * after close the loop still works off what is queued, then ends.
 */
#include "app/tools/keep_awake.h"

namespace pivra {

void KeepAwakeChannel::send(bool on) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    values_.push_back(on);
  }
  arrived_.notify_one();
}

std::optional<bool> KeepAwakeChannel::receive() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return closed_ || !values_.empty(); });
  // Only a closed channel gets past the wait with an empty queue.
  if (values_.empty()) return std::nullopt;
  bool on = values_.front();
  values_.pop_front();
  return on;
}

void KeepAwakeChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

void run_keep_awake(KeepAwakeChannel& channel, KeepAwakeSwitch& awake) {
  while (std::optional<bool> on = channel.receive()) awake.apply(*on);
}

} // namespace pivra
