/*
 * Judges a download by comparing the running byte total with the oldest sample still needed for
 * the window, and reports a speed only when that average falls below the floor.
 */
#include "app/http/speed_floor.h"

namespace pivra {

double MeasuredSpeed::bytes_per_second() const {
  if (over.count() <= 0) return 0;
  return static_cast<double>(bytes) * 1000.0 / static_cast<double>(over.count());
}

SpeedWatch::SpeedWatch(HttpSpeedFloor floor, Clock::time_point start) : floor_(floor) {
  // This zero sample keeps the deque from ever being empty, so back() and front() are valid, and
  // it holds off the first verdict for a whole window.
  samples_.push_back({start, 0});
}

std::optional<MeasuredSpeed> SpeedWatch::too_slow(Clock::time_point now, std::uint64_t received) {
  if (now - samples_.back().at >= std::chrono::seconds(1)) samples_.push_back({now, received});
  // The newest sample at least a window old stays first.
  while (samples_.size() > 1 && now - samples_[1].at >= floor_.window) samples_.pop_front();
  const Sample& base = samples_.front();
  if (now - base.at < floor_.window) return std::nullopt;
  // The subtraction is unsigned, so callers must pass totals that never fall.
  const MeasuredSpeed measured{received - base.received,
                               std::chrono::duration_cast<std::chrono::milliseconds>(now - base.at)};
  // bytes / seconds < floor, without division.
  if (static_cast<double>(measured.bytes) * 1000.0 >=
      static_cast<double>(floor_.bytes_per_second) * static_cast<double>(measured.over.count())) {
    return std::nullopt;
  }
  return measured;
}

} // namespace pivra
