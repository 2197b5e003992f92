/*
 * Checks the message filter on literal uevents and the object's silent state under a test root.
 * Neither test needs a real kernel event, so both give the same result on a PC with or without a
 * battery.
 */
#include "app/providers/battery/power_supply_events.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::string_literals;

TEST(PowerSupplyEvents, OnlyEventsOfThePowerSupplyClassCount) {
  struct Case {
    std::string message;
    bool counts;
  };
  // The `s` suffix keeps the text after each embedded NUL; a plain literal would end at the first
  // one and leave only the header. The near misses differ from a match by a longer value, another
  // key in front, or their place in the header.
  const Case cases[] = {
      {"change@/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0\0ACTION=change\0"
       "DEVPATH=/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0\0SUBSYSTEM=power_supply\0"
       "POWER_SUPPLY_CAPACITY=57\0SEQNUM=4242"s,
       true},
      {"add@/devices/pci0000:00/usb1/1-2/power_supply/hid-ups\0ACTION=add\0SUBSYSTEM=power_supply"s, true},
      {"add@/devices/pci0000:00/usb1/1-2\0ACTION=add\0SUBSYSTEM=usb\0DEVTYPE=usb_device"s, false},
      {"change@/devices/x\0ACTION=change\0SUBSYSTEM=power_supply_extra\0"s, false},
      {"change@/devices/x\0ACTION=change\0NOTE=SUBSYSTEM=power_supply\0"s, false},
      {"change@/devices/power_supply/SUBSYSTEM=power_supply"s, false},  // the header is not a field
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_power_supply_event(c.message), c.counts) << c.message;
}

TEST(PowerSupplyEvents, ATestTreeReportsNothing) {
  std::thread([] {
    // Must come before the object is built, since the constructor looks at the root once. The
    // folder need not exist: only its name is compared.
    test::apply_env({{"PIVRA_TEST_SYS_ROOT", "/tmp/pivra-no-such-sys"}});
    PowerSupplyEvents events;
    EXPECT_EQ(events.fd(), -1);
    EXPECT_FALSE(events.take());
  }).join();
}

} // namespace
} // namespace pivra
