/*
 * Turns the monitors' layout into the largest size a page may ask for, and checks a requested size
 * against such a limit. The first step reads the shell and so belongs on the windowing thread; the
 * second works on its arguments alone.
 */
#include "app/shell/window_size_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "app/shell/command_call.h"

namespace pivra {

WindowSizeLimit window_size_limit(WindowShell& shell, std::string_view window) {
  WindowSizeLimit limit;
  std::optional<std::vector<Monitor>> monitors = shell.monitors(window);
  if (!monitors || monitors->empty()) return limit;
  // The extremes let the first monitor set all four edges, and 64 bits keep position plus size
  // from overflowing. Monitors of 1920 at x = -1920 and 2560 at x = 0 span 4480.
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const Monitor& m : *monitors) {
    left = std::min<std::int64_t>(left, m.area.x);
    top = std::min<std::int64_t>(top, m.area.y);
    right = std::max<std::int64_t>(right, std::int64_t{m.area.x} + m.area.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{m.area.y} + m.area.height);
  }
  // The first monitor's scale converts the whole span; a scale of zero or less counts as 1, which
  // avoids dividing by zero.
  const double scale = monitors->front().scale > 0 ? monitors->front().scale : 1.0;
  limit.width = std::min(kLargestWindowSide, std::floor(static_cast<double>(right - left) / scale));
  limit.height = std::min(kLargestWindowSide, std::floor(static_cast<double>(bottom - top) / scale));
  return limit;
}

std::optional<CommandResult> refuse_window_size(std::string_view command, double width, double height,
                                                const WindowSizeLimit& limit, double least) {
  struct Side {
    std::string_view key;
    double value;
    double most;
  };
  for (const Side& side : {Side{"width", width, limit.width}, Side{"height", height, limit.height}}) {
    // NaN compares false with both bounds and would pass without the isfinite test. Both bounds
    // are themselves accepted.
    if (!std::isfinite(side.value) || side.value < least || side.value > side.most) {
      return command_failed(
          argument_refusal(command, side.key, fmt::format("expected a number from {} to {}", least, side.most)));
    }
  }
  return std::nullopt;
}

} // namespace pivra
