/*
 * Lets a provider thread sleep on one eventfd that other threads signal. A notify adds its reason
 * bits and makes the descriptor readable, the block returns, and take hands over the collected
 * bits and clears them.
 */
#include "app/providers/provider_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "app/shell/emit.h"

namespace pivra {

ProviderWake::ProviderWake() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Without its descriptor a provider could never be woken again.
  if (fd_ < 0) std::abort();
}

ProviderWake::~ProviderWake() { ::close(fd_); }

void ProviderWake::notify(unsigned reasons) {
  // The bits must be set before the write. The other way round, a take in between could empty the
  // descriptor and find no reason, leaving the bits behind with nothing to wake the next wait.
  reasons_.fetch_or(reasons);
  const std::uint64_t one = 1;
  // Fails only when the counter is full, which is still readable.
  [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
}

unsigned ProviderWake::take() {
  // The descriptor is cleared first: a notify that lands in between leaves a
  // spurious wake-up, never a lost one.
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t read_bytes = ::read(fd_, &count, sizeof count);
  return reasons_.exchange(0);
}

void poll_until(int wake_fd, std::optional<SteadyTime> deadline, int source_fd) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      // Rounded up, so that 0.4 ms left sleeps 1 ms instead of spinning with a timeout of 0.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      // poll takes an int of milliseconds. A longer wait sleeps a day at a time and the loop works
      // out the rest.
      timeout = left.count() > 86'400'000 ? 86'400'000 : static_cast<int>(left.count());
    }
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {source_fd, POLLIN, 0}};
    int ready = ::poll(fds, source_fd < 0 ? 1 : 2, timeout);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) return;
  }
}

ProviderWait::ProviderWait(const ProviderContext& context, WaitBlock block)
    : app_(context.app), block_(std::move(block)) {
  if (std::shared_ptr<App> app = app_.lock()) {
    std::weak_ptr<ProviderWake> wake = wake_;
    settings_listener_ = app->events().listen(std::string(kSettingsChangedEvent), [wake](const std::string&) {
      if (auto held = wake.lock()) held->notify(kWokenBySettings);
    });
  }
}

ProviderWait::~ProviderWait() {
  if (settings_listener_ == 0) return;
  if (std::shared_ptr<App> app = app_.lock()) app->events().unlisten(settings_listener_);
}

unsigned ProviderWait::wait(BroadcastReceiver<ServerEvent>* presses, std::optional<SteadyTime> deadline) {
  if (presses) {
    std::weak_ptr<ProviderWake> wake = wake_;
    presses->on_ready([wake] {
      if (auto held = wake.lock()) held->notify(kWokenByBroadcast);
    });
  }
  block_(wake_->fd(), deadline);
  // The receiver may outlive this wait, so the hook is removed before the pass goes on.
  if (presses) presses->cancel_on_ready();
  return wake_->take();
}

} // namespace pivra
