/*
 * Finds a usable backlight device and converts between its raw steps and percent. Reading and
 * setting both go through find_backlight on every call, so they choose by the same rules and keep
 * no device between calls. The setter is passed in as a function, which keeps the arithmetic apart
 * from the bus call in logind_set_brightness.
 */
#include "app/providers/mixer/backlight.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "app/platform/dbus_connection.h"
#include "app/platform/system_roots.h"
#include "app/platform/thread_main_context.h"
#include "core/base/read_file.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t kValueFileLimit = 64;
constexpr std::array<std::string_view, 3> kTypeOrder = {"firmware", "platform", "raw"};

// The trim matters because sysfs values end in a newline, which read_number and type_rank would
// otherwise not match.
std::optional<std::string> read_small(const std::filesystem::path& file) {
  Result<std::string, FileReadError> text = read_whole_file(file, kValueFileLimit);
  if (!text) return std::nullopt;
  return std::string(trim_white_space(*text));
}

std::optional<std::uint64_t> read_number(const std::filesystem::path& file) {
  std::optional<std::string> text = read_small(file);
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be one number that fits 64 bits; "12x", "-1" or an overflow gives none.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Gives 0 for firmware, 1 for platform and 2 for raw. A missing or unknown type gives 3, so such a
// device comes last but can still be used.
std::size_t type_rank(const std::filesystem::path& device) {
  std::optional<std::string> type = read_small(device / "type");
  for (std::size_t i = 0; type && i < kTypeOrder.size(); ++i) {
    if (*type == kTypeOrder[i]) return i;
  }
  return kTypeOrder.size();
}

} // namespace

std::filesystem::path sys_backlights() { return sys_root() / "class" / "backlight"; }

std::optional<Backlight> find_backlight(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> devices;
  std::error_code error;
  // The error_code forms don't throw: a missing folder gives no devices, and an error midway keeps
  // those already found.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    devices.push_back(it->path());
  }
  // Directory order is unspecified. Sorting by path first and then stably by rank makes the choice
  // repeatable among devices of one type.
  std::sort(devices.begin(), devices.end());
  std::stable_sort(devices.begin(), devices.end(),
                   [](const auto& a, const auto& b) { return type_rank(a) < type_rank(b); });
  for (const std::filesystem::path& device : devices) {
    std::optional<std::uint64_t> max = read_number(device / "max_brightness");
    std::optional<std::uint64_t> brightness = read_number(device / "brightness");
    // Skipping a maximum of 0 keeps the division in read_backlight_percent valid; the next device
    // is tried instead.
    if (!max || *max == 0 || !brightness) continue;
    return Backlight{device.filename().string(), *brightness, *max};
  }
  return std::nullopt;
}

std::optional<std::uint8_t> read_backlight_percent(const std::filesystem::path& folder) {
  std::optional<Backlight> backlight = find_backlight(folder);
  if (!backlight) return std::nullopt;
  const long double percent = static_cast<long double>(backlight->brightness) * 100 / backlight->max;
  // The cap comes before the narrowing, so a brightness above the maximum gives 100 and doesn't
  // overflow eight bits.
  return static_cast<std::uint8_t>(std::min<long double>(std::round(percent), 100));
}

Status set_screen_brightness(std::uint8_t percent, const std::filesystem::path& folder, const BrightnessSetter& set) {
  std::optional<Backlight> backlight = find_backlight(folder);
  // The setter takes 32 bits. The same limit keeps the multiplication by up to 100 below within 64
  // bits.
  if (!backlight || backlight->max > UINT32_MAX) return Error{std::string(kBrightnessUnsupported)};
  // Adding 50 rounds to the nearest step: 50 percent of 255 is (12750 + 50) / 100 = 128.
  const std::uint64_t value = (std::min<std::uint64_t>(percent, 100) * backlight->max + 50) / 100;
  return set(backlight->name, static_cast<std::uint32_t>(value));
}

Status logind_set_brightness(const std::string& device, std::uint32_t value) {
  // Declared before the connection that uses it, so it is destroyed after it.
  ThreadMainContext context;
  Result<std::unique_ptr<DbusConnection>> bus = DbusConnection::open_system(context);
  if (!bus) return bus.take_error();
  // The "(ssu)" format must match the arguments after it, two C strings and a 32-bit unsigned
  // value, because they are passed as varargs.
  Result<DbusValue> done = (*bus)->call("org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                        "org.freedesktop.login1.Session", "SetBrightness",
                                        g_variant_new("(ssu)", "backlight", device.c_str(), value));
  if (!done) return done.take_error();
  return {};
}

} // namespace pivra
