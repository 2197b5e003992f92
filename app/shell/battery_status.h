#pragma once
// A battery's state as the pages see it, for this machine's battery and a
// paired phone's alike: {"percent":N,"charging":B}, or null when no battery
// is known.

#include <cstdint>
#include <optional>

namespace pivra {

class JsonWriter;

struct BatteryStatus {
  std::uint8_t percent = 0;  // 0 to 100
  bool charging = false;
  bool operator==(const BatteryStatus&) const = default;
};

// Writes the value of a "battery" key: the object, or null.
void write_battery_status(JsonWriter& writer, const std::optional<BatteryStatus>& battery);

} // namespace pivra
