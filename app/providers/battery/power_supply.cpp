/*
 * Reads the supply folders into a list of batteries and two facts about the power lines, then
 * reduces them to one percent and one charging flag. Reading is tolerant: attribute() turns a
 * failed read into an empty string and number() turns text that is not a number into none, so the
 * later steps deal only with absent values. combined_percent() then picks the best measure that
 * the batteries offer.
 */
#include "app/providers/battery/power_supply.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/base/read_file.h"

namespace pivra {
namespace {

// Attribute files hold one short line; anything larger is not one.
constexpr std::size_t kAttributeLimit = 4096;

// A missing file and an empty one look the same to the caller. The trailing newline has to go, or
// "Battery\n" would not equal "Battery" and "57\n" would not parse to its end.
std::string attribute(const std::filesystem::path& supply, const char* name) {
  Result<std::string, FileReadError> text = read_whole_file(supply / name, kAttributeLimit);
  if (!text) return {};
  std::string value = std::move(*text);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ' || value.back() == '\r')) value.pop_back();
  return value;
}

std::optional<std::uint64_t> number(const std::filesystem::path& supply, const char* name) {
  const std::string text = attribute(supply, name);
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be one unsigned decimal that fits 64 bits: "57" passes, while "-5", "57%",
  // "lots" and a value that overflows give none.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

struct Battery {
  std::optional<std::uint64_t> capacity;
  std::optional<std::uint64_t> energy_now, energy_full, charge_now, charge_full;
  std::string status;
};

// `whole` must not be zero. The product is formed in double, where large readings cannot wrap, and
// the cap covers a battery that reports more than its full value.
std::uint8_t percent_of(std::uint64_t part, std::uint64_t whole) {
  const double percent = std::round(100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return static_cast<std::uint8_t>(std::min(percent, 100.0));
}

std::optional<std::uint8_t> combined_percent(const std::vector<Battery>& batteries) {
  // A lone battery's own capacity is used as it stands, capped at 100; its energy and charge files
  // are not consulted.
  if (batteries.size() == 1) {
    if (!batteries[0].capacity) return std::nullopt;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(*batteries[0].capacity, 100));
  }
  // Energy and charge are different units and must not be added together, so a pair counts only
  // when every battery has both of its values. One gap moves all of them to the next pair.
  for (auto pick : {std::pair{&Battery::energy_now, &Battery::energy_full},
                    std::pair{&Battery::charge_now, &Battery::charge_full}}) {
    std::uint64_t now = 0;
    std::uint64_t full = 0;
    bool complete = true;
    for (const Battery& battery : batteries) {
      const auto& part = battery.*pick.first;
      const auto& whole = battery.*pick.second;
      if (!part || !whole) {
        complete = false;
        break;
      }
      now += *part;
      full += *whole;
    }
    // A total of zero would divide by zero; the next measure is tried instead.
    if (complete && full > 0) return percent_of(now, full);
  }
  // Batteries that give only their capacity: the mean of those.
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  for (const Battery& battery : batteries) {
    if (!battery.capacity) continue;
    sum += std::min<std::uint64_t>(*battery.capacity, 100);
    ++count;
  }
  if (count == 0) return std::nullopt;
  // Adding half the count rounds to the nearest: 90 and 45 give (135 + 1) / 2 = 68.
  return static_cast<std::uint8_t>((sum + count / 2) / count);
}

} // namespace

std::filesystem::path sys_root() {
  const char* root = std::getenv("PIVRA_TEST_SYS_ROOT");
  // A variable that is set but empty counts as unset.
  return root && *root ? std::filesystem::path(root) : std::filesystem::path("/sys");
}

std::optional<BatteryStatus> read_power_supplies(const std::filesystem::path& sys) {
  std::vector<Battery> batteries;
  bool has_line = false;
  bool line_online = false;
  std::error_code error;
  std::filesystem::directory_iterator supplies(sys / "class" / "power_supply", error);
  if (error) return std::nullopt;
  for (const std::filesystem::directory_entry& entry : supplies) {
    const std::filesystem::path supply = entry.path();
    const std::string type = attribute(supply, "type");
    // Skips chargers of devices as well as their batteries. A supply without a scope file is kept.
    if (attribute(supply, "scope") == "Device") continue;
    if (type == "Battery") {
      // Only an explicit 0 excludes the battery; without the file it counts as present.
      if (attribute(supply, "present") == "0") continue;
      batteries.push_back(Battery{number(supply, "capacity"), number(supply, "energy_now"),
                                  number(supply, "energy_full"), number(supply, "charge_now"),
                                  number(supply, "charge_full"), attribute(supply, "status")});
    } else if (type == "Mains" || type == "USB") {
      // Set for an offline line too: once a line exists it alone decides, and an unplugged PC
      // whose battery still says "Full" is not charging.
      has_line = true;
      if (number(supply, "online") == 1u) line_online = true;
    }
  }
  if (batteries.empty()) return std::nullopt;
  std::optional<std::uint8_t> percent = combined_percent(batteries);
  if (!percent) return std::nullopt;
  bool charging = line_online;
  if (!has_line) {
    charging = std::any_of(batteries.begin(), batteries.end(), [](const Battery& battery) {
      return battery.status == "Charging" || battery.status == "Full" || battery.status == "Not charging";
    });
  }
  return BatteryStatus{*percent, charging};
}

} // namespace pivra
