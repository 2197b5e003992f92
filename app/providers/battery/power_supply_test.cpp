/*
 * Writes small sysfs trees into a temporary folder and reads them back through
 * read_power_supplies(), so file parsing, the choice of measure and the charging rule are tested
 * together. The helpers describe a supply as a map of file names to contents, and the table pairs
 * such trees with the expected status. The last test builds its tree by hand, because it changes
 * one file between readings.
 */
#include "app/providers/battery/power_supply.h"

#include <map>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using Supply = std::map<std::string, std::string>;  // attribute file -> content

// The class folder is made even for an empty map, so "nothing at all" tests an empty folder, not a
// missing one. The result holds no path, so it outlives the temporary tree.
std::optional<BatteryStatus> read_tree(const std::map<std::string, Supply>& supplies) {
  TempFolder sys;
  std::filesystem::create_directories(sys.path() / "class" / "power_supply");
  for (const auto& [name, files] : supplies) {
    for (const auto& [file, content] : files) {
      write_test_file(sys.path() / "class" / "power_supply" / name / file, content);
    }
  }
  return read_power_supplies(sys.path());
}

// The capacity is written as given, newline included, so that a case can pass an empty or
// unreadable value. Without a line in the tree, the default status means not charging.
Supply battery(std::string capacity, std::string status = "Discharging\n") {
  return {{"type", "Battery\n"}, {"present", "1\n"}, {"capacity", capacity}, {"status", status}};
}
Supply line(std::string type, std::string online) { return {{"type", type + "\n"}, {"online", online}}; }

TEST(PowerSupplies, ReadTheChargeAndTheLineAsTheKernelDescribesThem) {
  // Low and charging: if the scope were ignored, the case that uses it would yield 3 % instead of
  // none.
  const Supply mouse = {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "3\n"}, {"status", "Charging\n"}};
  // Together with two_b: 45000000 + 5000000 over 50000000 + 50000000 is 50 %.
  Supply two_a = battery("90\n");
  two_a.insert({{"energy_now", "45000000\n"}, {"energy_full", "50000000\n"}});
  Supply two_b = battery("10\n");
  two_b.insert({{"energy_now", "5000000\n"}, {"energy_full", "50000000\n"}});
  // Together with charge_b: 3000000 + 0 over 3000000 + 1000000 is 75 %. The mean of their
  // capacities would be 50, so the case shows that the summed charge is preferred.
  Supply charge_a = battery("100\n");
  charge_a.insert({{"charge_now", "3000000\n"}, {"charge_full", "3000000\n"}});
  Supply charge_b = battery("0\n");
  charge_b.insert({{"charge_now", "0\n"}, {"charge_full", "1000000\n"}});
  const struct {
    std::string_view name;
    std::map<std::string, Supply> tree;
    // None stands for both "no battery of the PC" and "a battery without a usable charge"; the
    // reader does not tell them apart.
    std::optional<BatteryStatus> expected;
  } cases[] = {
      {"one battery on mains", {{"BAT0", battery("57\n")}, {"AC", line("Mains", "1\n")}}, BatteryStatus{57, true}},
      {"mains offline", {{"BAT0", battery("57\n")}, {"AC", line("Mains", "0\n")}}, BatteryStatus{57, false}},
      {"full while plugged in", {{"BAT0", battery("100\n", "Full\n")}, {"AC", line("Mains", "1\n")}},
       BatteryStatus{100, true}},
      {"USB-C charger", {{"BAT0", battery("40\n")}, {"ucsi", line("USB", "1\n")}}, BatteryStatus{40, true}},
      {"no line: status charging", {{"BAT0", battery("40\n", "Charging\n")}}, BatteryStatus{40, true}},
      {"no line: held at a limit", {{"BAT0", battery("80\n", "Not charging\n")}}, BatteryStatus{80, true}},
      {"no line: discharging", {{"BAT0", battery("40\n")}}, BatteryStatus{40, false}},
      {"capacity 150", {{"BAT0", battery("150\n")}}, BatteryStatus{100, false}},
      {"two batteries by energy", {{"BAT0", two_a}, {"BAT1", two_b}}, BatteryStatus{50, false}},
      {"two batteries by charge", {{"BAT0", charge_a}, {"BAT1", charge_b}}, BatteryStatus{75, false}},
      {"a device's battery is not the PC's", {{"hidpp_battery_0", mouse}, {"AC", line("Mains", "1\n")}},
       std::nullopt},
      {"a battery that is not present", {{"BAT0", [] { auto b = battery("50\n"); b["present"] = "0\n"; return b; }()}},
       std::nullopt},
      {"junk capacity", {{"BAT0", battery("lots\n")}}, std::nullopt},
      {"empty capacity", {{"BAT0", battery("")}}, std::nullopt},
      {"negative capacity", {{"BAT0", battery("-5\n")}}, std::nullopt},
      {"no capacity file", {{"BAT0", {{"type", "Battery\n"}}}}, std::nullopt},
      {"desktop PC", {{"AC", line("Mains", "1\n")}}, std::nullopt},
      {"nothing at all", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, as every case fails at the same line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_tree(c.tree), c.expected);
  }
}

// The type file stays valid throughout, so the battery is found each time and only its capacity
// decides the result.
TEST(PowerSupplies, OddFilesAreAbsentValues) {
  TempFolder sys;
  const auto bat = sys.path() / "class" / "power_supply" / "BAT0";
  write_test_file(bat / "type", "Battery\n");
  // A folder where the capacity should be: no charge, and no hang or throw.
  std::filesystem::create_directories(bat / "capacity");
  EXPECT_EQ(read_power_supplies(sys.path()), std::nullopt);
  // The folder has to go before a file can take its name.
  std::filesystem::remove(bat / "capacity");
  // Far above the 4096-byte limit for an attribute, and too large for 64 bits as well.
  write_test_file(bat / "capacity", std::string(100000, '9'));
  EXPECT_EQ(read_power_supplies(sys.path()), std::nullopt);
  // No newline at the end: trimming must not depend on one. There is no status file or line
  // either, which reads as not charging.
  write_test_file(bat / "capacity", "33");
  EXPECT_EQ(read_power_supplies(sys.path()), (BatteryStatus{33, false}));
  // A class folder that cannot be opened gives none through the error code, not an exception.
  EXPECT_EQ(read_power_supplies(sys.path() / "missing"), std::nullopt);
}

} // namespace
} // namespace pivra
