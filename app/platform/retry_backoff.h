#pragma once
// When to try again something that failed (connecting to a bus): not before
// a delay that doubles with every failure in a row, up to a ceiling, and is
// forgotten on success. Callers that are woken often (every settings change)
// then cost the peer one attempt per delay, not one per wake.

#include <algorithm>
#include <chrono>
#include <optional>

namespace pivra {

class RetryBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds ceiling) : first_(first), ceiling_(ceiling) {}

  bool may_try(Clock::time_point now) const { return !next_try_ || now >= *next_try_; }

  void failed(Clock::time_point now) {
    delay_ = delay_.count() == 0 ? first_ : std::min(delay_ * 2, ceiling_);
    next_try_ = now + delay_;
  }

  void succeeded() {
    delay_ = {};
    next_try_.reset();
  }

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds ceiling_;
  std::chrono::milliseconds delay_{};
  std::optional<Clock::time_point> next_try_;
};

} // namespace pivra
