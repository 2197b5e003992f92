#pragma once
// Wakes one waiting worker. A wake-up given while nobody waits is kept (at
// most one) and ends the next wait at once, so a change announced while the
// worker is busy is never missed.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pivra {

class WakeSignal {
 public:
  void notify();
  // Waits for a wake-up and consumes it.
  void wait();
  // Waits at most `timeout`; true when a wake-up ended the wait (and was
  // consumed), false when the time ran out first.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
};

} // namespace pivra
