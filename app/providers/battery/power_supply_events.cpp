/*
 * Opens a non-blocking netlink socket for kernel events and, on each take(), empties it while
 * looking for the power-supply class. The descriptor doubles as the state: it stays -1 until the
 * socket is bound, and take() and the destructor then do nothing.
 */
#include "app/providers/battery/power_supply_events.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "app/providers/battery/power_supply.h"

namespace pivra {

// Starts at the first NUL, which skips the header, and compares whole fields, so
// "SUBSYSTEM=power_supply_extra" does not match.
bool is_power_supply_event(std::string_view message) {
  std::size_t start = message.find('\0');
  while (start != std::string_view::npos) {
    const std::size_t end = message.find('\0', start + 1);
    const std::string_view field = message.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    if (field == "SUBSYSTEM=power_supply") return true;
    start = end;
  }
  return false;
}

PowerSupplyEvents::PowerSupplyEvents() {
  if (sys_root() != "/sys") return;
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = 1;  // the kernel's own events
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

PowerSupplyEvents::~PowerSupplyEvents() {
  if (fd_ >= 0) ::close(fd_);
}

bool PowerSupplyEvents::take() {
  if (fd_ < 0) return false;
  bool found = false;
  std::array<char, 8192> buffer{};
  // Goes on after a match, because an event left in the queue would keep the descriptor readable
  // and end the next wait at once. Each call returns one message.
  for (;;) {
    sockaddr_nl sender{};
    socklen_t sender_size = sizeof sender;
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender),
                                   &sender_size);
    // Missed events (a full queue) may have been about a supply too.
    if (got < 0) return found || errno == ENOBUFS;
    if (sender.nl_pid != 0) continue;  // only the kernel speaks for the devices
    if (is_power_supply_event(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) found = true;
  }
}

} // namespace pivra
