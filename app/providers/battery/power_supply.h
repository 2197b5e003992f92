#pragma once
// The PC's battery as the kernel's power-supply class describes it: one
// folder per supply below <sys>/class/power_supply, each with small text
// files (type, scope, present, capacity, energy_*, charge_*, status,
// online). Supplies scoped "Device" (a mouse, a headset) are not the PC's.
//
// Several batteries give one charge: their summed energy over their summed
// full energy (charge when they report no energy). The PC counts as
// charging when a mains or USB supply of its own is online; a machine that
// reports no such supply is charging when a battery says Charging, Full or
// Not charging (plugged in but held). Files that are missing, unreadable or
// not numbers are read as absent; nothing here logs.

#include <filesystem>
#include <optional>

#include "app/shell/battery_status.h"

namespace pivra {

// "/sys", or PIVRA_TEST_SYS_ROOT when set (tests).
std::filesystem::path sys_root();

// None without a battery or without a readable charge.
std::optional<BatteryStatus> read_power_supplies(const std::filesystem::path& sys);

} // namespace pivra
