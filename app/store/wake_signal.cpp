/*
 * Keeps one flag under a mutex: notify sets it, and a wait that sees it set clears it before
 * returning.
 */
#include "app/store/wake_signal.h"

namespace pivra {

void WakeSignal::notify() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  cv_.notify_one();
}

void WakeSignal::wait() {
  std::unique_lock lock(mutex_);
  // The predicate ignores spurious wake-ups.
  cv_.wait(lock, [&] { return pending_; });
  pending_ = false;
}

bool WakeSignal::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, timeout, [&] { return pending_; })) return false;
  pending_ = false;
  return true;
}

} // namespace pivra
