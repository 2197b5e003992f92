#include "app/shell/island_watcher_bell.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace pivra {
namespace {

int bell() {
  static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

} // namespace

void ring_island_watcher() {
  if (bell() < 0) return;
  const std::uint64_t one = 1;
  // Only a full counter refuses, and then the bell is ringing already.
  [[maybe_unused]] ssize_t written = ::write(bell(), &one, sizeof one);
}

int island_watcher_bell_fd() { return bell(); }

bool take_island_watcher_ring() {
  std::uint64_t count = 0;
  return bell() >= 0 && ::read(bell(), &count, sizeof count) == sizeof count && count > 0;
}

} // namespace pivra
