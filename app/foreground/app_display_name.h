#pragma once
// The name shown to the user for a program: a fixed name for a few programs,
// else the name its desktop entry gives it (when short and plain), else the
// program file's own name.

#include <string>
#include <string_view>

#include "app/foreground/desktop_entries.h"

namespace pivra {

inline constexpr std::size_t kMaxDescriptionChars = 40;
inline constexpr std::string_view kUnknownApp = "Unknown app";

std::string app_display_name(std::string_view exe, const DesktopEntries& entries);
// With the desktop entries installed on this machine.
std::string app_display_name(std::string_view exe);

} // namespace pivra
