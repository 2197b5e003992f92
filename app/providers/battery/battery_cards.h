#pragma once
// The battery provider's two cards: the short power-source card when the PC
// is plugged in or unplugged, and the low-battery alert.

#include <cstdint>
#include <string_view>

#include "app/shell/battery_status.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kBatteryCardId = "pivra.battery";
inline constexpr std::string_view kBatteryLowCardId = "pivra.battery-low";

// "Charging" or "On battery" with the percent, as `status` says.
ActivityInput power_source_card(const BatteryStatus& status);

ActivityInput low_battery_card(std::uint8_t percent);

} // namespace pivra
