#pragma once
// How large a page may ask its window, or the island its pill, to be: no
// larger than the monitors around the window span.

#include <optional>
#include <string_view>

#include "app/shell/command_result.h"
#include "app/shell/window_shell.h"

namespace pivra {

// X11 sizes windows in 16-bit numbers.
inline constexpr double kLargestWindowSide = 32767;

struct WindowSizeLimit {
  double width = kLargestWindowSide;
  double height = kLargestWindowSide;
};

// The span of the monitors around the window, in logical pixels.
WindowSizeLimit window_size_limit(WindowShell& shell, std::string_view window);

// A finite size from `least` to the limit, or the refusal of `command`
// naming the first side that is not and its range.
std::optional<CommandResult> refuse_window_size(std::string_view command, double width, double height,
                                                const WindowSizeLimit& limit, double least);

} // namespace pivra
