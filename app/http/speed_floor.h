#pragma once
// The least speed a long download must keep: it fails once it has averaged
// under `bytes_per_second` over the last `window`. A stall limit alone
// restarts with every byte, so a server (or anyone on the path) sending a
// byte now and then could keep a download going forever.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace pivra {

struct HttpSpeedFloor {
  std::uint64_t bytes_per_second = 1024;
  std::chrono::milliseconds window{60000};
  bool operator==(const HttpSpeedFloor&) const = default;
};

// What a transfer that fell under the floor managed.
struct MeasuredSpeed {
  std::uint64_t bytes = 0;
  std::chrono::milliseconds over{0};
  double bytes_per_second() const;
  bool operator==(const MeasuredSpeed&) const = default;
};

// Fed the bytes received so far, at least once a second; keeps one sample a
// second for the window.
class SpeedWatch {
 public:
  using Clock = std::chrono::steady_clock;

  SpeedWatch(HttpSpeedFloor floor, Clock::time_point start);

  // The speed over the last window once it is under the floor; none while
  // the transfer keeps up (or has not run for a whole window yet).
  std::optional<MeasuredSpeed> too_slow(Clock::time_point now, std::uint64_t received);

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t received = 0;
  };

  HttpSpeedFloor floor_;
  std::deque<Sample> samples_;  // oldest first; the first is at least a window old once one has passed
};

} // namespace pivra
