/*
 * Holds the icon names in one sorted constant array and offers it as a span, as a membership test
 * and as a joined text for error messages. The test is a binary search, so a new name must go in
 * at its alphabetical place and the array size must be raised with it.
 */
#include "core/activity/builtin_icon_names.h"

#include <algorithm>
#include <array>

namespace pivra {
namespace {

// Kept in step with web/island/builtin_icons.ts (a page test compares the two).
constexpr std::array<std::string_view, 52> kNames = {
    "alert",   "battery", "battery-charging", "battery-warning", "bell",     "bluetooth", "bot",      "build",
    "calendar", "camera", "car",              "check",           "clock",    "code",      "coffee",   "download",
    "focus",   "food",    "gamepad",          "git",             "headphones", "image",   "info",     "keyboard",
    "laptop",  "mail",    "message",          "mic",             "mic-off",  "moon",      "mouse",    "music",
    "package", "phone",   "play",             "qr",              "rocket",   "rupee",     "sparkles", "speaker",
    "terminal", "text",   "timer",            "upload",          "video",    "volume",    "volume-1", "volume-2",
    "volume-x", "watch",  "x",                "zap",
};

} // namespace

// The span points into an array that lives as long as the program, so callers may keep it.
std::span<const std::string_view> builtin_icon_names() { return kNames; }

bool is_builtin_icon_name(std::string_view name) { return std::binary_search(kNames.begin(), kNames.end(), name); }

std::string builtin_icon_name_list() {
  std::string list;
  for (const std::string_view name : kNames) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

} // namespace pivra
