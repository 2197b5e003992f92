#pragma once
// The kernel's device events (uevents, over netlink) narrowed to the
// power-supply class: a supply added, removed or changed. Without a battery
// the provider waits on these instead of reading sysfs every few seconds.

#include <string_view>

namespace pivra {

// Whether one uevent message ("ACTION@DEVPATH" then NUL-separated KEY=VALUE
// lines) is about a power supply.
bool is_power_supply_event(std::string_view message);

class PowerSupplyEvents {
 public:
  // Listens only for the real /sys: a test tree (PIVRA_TEST_SYS_ROOT) or a
  // system that refuses the socket gives an object that reports nothing.
  PowerSupplyEvents();
  ~PowerSupplyEvents();
  PowerSupplyEvents(const PowerSupplyEvents&) = delete;
  PowerSupplyEvents& operator=(const PowerSupplyEvents&) = delete;

  // Readable when events wait; -1 when changes are not reported.
  int fd() const { return fd_; }
  // Reads every waiting event: true when one was about a power supply.
  bool take();

 private:
  int fd_ = -1;
};

} // namespace pivra
