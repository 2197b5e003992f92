#include "app/focus/focus_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace pivra {

FocusWaiter::FocusWaiter()
    : bell_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      timer_fd_(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
  // Without its bell the tracker could miss presses for ever.
  if (bell_fd_ < 0 || timer_fd_ < 0) std::abort();
}

FocusWaiter::~FocusWaiter() {
  ::close(bell_fd_);
  ::close(timer_fd_);
}

void FocusWaiter::ring() {
  const std::uint64_t one = 1;
  // Fails only when the counter is full, which is still readable.
  [[maybe_unused]] ssize_t written = ::write(bell_fd_, &one, sizeof one);
}

bool FocusWaiter::take_ring() {
  std::uint64_t count = 0;
  return ::read(bell_fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

// Waits run on a clock that goes on while the machine sleeps: after a
// suspend, a session that ended meanwhile ends at the wake-up, not later.
timespec FocusWaiter::deadline_after(std::uint64_t timeout_ms) {
  timespec at{};
  ::clock_gettime(CLOCK_BOOTTIME, &at);
  const std::uint64_t nanos = static_cast<std::uint64_t>(at.tv_nsec) + (timeout_ms % 1000) * 1'000'000;
  at.tv_sec += static_cast<time_t>(timeout_ms / 1000 + nanos / 1'000'000'000);
  at.tv_nsec = static_cast<long>(nanos % 1'000'000'000);
  return at;
}

bool FocusWaiter::poll_until(const timespec& deadline, int other_fd) {
  itimerspec timer{};
  timer.it_value = deadline;
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0) timer.it_value.tv_nsec = 1;  // zero disarms
  if (::timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &timer, nullptr) != 0) return false;
  for (;;) {
    pollfd fds[3] = {{bell_fd_, POLLIN, 0}, {timer_fd_, POLLIN, 0}, {other_fd, POLLIN, 0}};
    const int ready = ::poll(fds, other_fd < 0 ? 2 : 3, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    std::uint64_t expirations = 0;
    const bool timed_out = ::read(timer_fd_, &expirations, sizeof expirations) > 0;
    if ((fds[0].revents | fds[2].revents) != 0) return true;
    if (timed_out) return false;
  }
}

bool SecondWaiter::wait(std::uint64_t timeout_ms, FocusWake) {
  const bool rung = poll_until(deadline_after(std::min<std::uint64_t>(timeout_ms, 1'000)), -1);
  take_ring();
  return rung;
}

} // namespace pivra
