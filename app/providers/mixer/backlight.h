#pragma once
// The screen's brightness on Linux: read from the backlight devices of
// /sys/class/backlight (a firmware device before a platform one before a raw
// one), set through logind, which lets the session's user change it without
// being root. Only built-in panels have one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kBrightnessUnsupported = "This screen's brightness can't be changed by apps";

struct Backlight {
  std::string name;
  std::uint64_t brightness = 0;
  std::uint64_t max = 0;  // never 0
};

// The backlight folder under the system root.
std::filesystem::path sys_backlights();

// The device to use, or none (no device, or only unreadable ones).
std::optional<Backlight> find_backlight(const std::filesystem::path& folder);

// Its brightness in percent (at most 100), or none.
std::optional<std::uint8_t> read_backlight_percent(const std::filesystem::path& folder);

// Sets the device's brightness to `value` (of its max); an error text.
using BrightnessSetter = std::function<Status(const std::string& device, std::uint32_t value)>;

// Sets `percent` (at most 100) of the device's maximum.
Status set_screen_brightness(std::uint8_t percent, const std::filesystem::path& folder, const BrightnessSetter& set);

// logind's Session.SetBrightness("backlight", device, value) for this
// session, on the system bus.
Status logind_set_brightness(const std::string& device, std::uint32_t value);

} // namespace pivra
