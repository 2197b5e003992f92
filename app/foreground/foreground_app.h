#pragma once
// The application the user is looking at: its program file, its window's
// title, the window and the process. The focus coach asks every second, the
// mixer and the snipping tool when they need it; any thread may ask.

#include <cstdint>
#include <optional>
#include <string>

#include "app/foreground/foreground_probe.h"

namespace pivra {

inline constexpr std::size_t kMaxWindowTitleChars = 512;

struct ForegroundApp {
  std::string exe;    // full path of the program file
  std::string title;  // valid UTF-8, at most kMaxWindowTitleChars characters
  std::uint64_t window = 0;
  std::uint32_t pid = 0;

  bool operator==(const ForegroundApp&) const = default;
};

// Nothing when no window is active, or its process or program cannot be
// found (another user's process, a window that closed meanwhile).
std::optional<ForegroundApp> foreground_app(ForegroundProbe& probe);
// On the calling thread's own X connection.
std::optional<ForegroundApp> foreground_app();

} // namespace pivra
