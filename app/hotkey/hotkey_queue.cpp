/*
 * Counts posted messages in an eventfd, so that a thread can wait for them with poll, and carries
 * a quit flag that travels with one more message.
 */
#include "app/hotkey/hotkey_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace pivra {

Result<std::shared_ptr<HotkeyQueue>> HotkeyQueue::create() {
  // With EFD_SEMAPHORE a read takes one off the count instead of emptying it; non-blocking makes
  // take() return false at zero.
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
  if (fd < 0) return Error{fmt::format("could not create its message queue: {}", std::strerror(errno))};
  return std::shared_ptr<HotkeyQueue>(new HotkeyQueue(fd));
}

HotkeyQueue::~HotkeyQueue() { ::close(fd_); }

void HotkeyQueue::post() {
  const std::uint64_t one = 1;
  ssize_t written;
  do {
    written = ::write(fd_, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
}

bool HotkeyQueue::take() {
  std::uint64_t value = 0;
  ssize_t got;
  do {
    got = ::read(fd_, &value, sizeof value);
  } while (got < 0 && errno == EINTR);
  return got == sizeof value;
}

void HotkeyQueue::quit() {
  // The flag is set before the post, so the thread woken by it already sees quitting().
  quit_.store(true);
  post();
}

} // namespace pivra
