/*
 * Turns the daily window into do-not-disturb switches. Each round takes the current settings and
 * local minute, works out inside or outside, and applies a value only when QuietHoursEdges reports
 * a change. The edges remember the last look, not the actual state, so a switch by hand goes
 * unnoticed.
 */
#include "app/tools/quiet_hours.h"

namespace pivra {

bool inside_quiet_hours(const QuietHours& quiet, std::uint32_t minute) {
  if (!quiet.enabled || quiet.start == quiet.end) return false;
  // For 22:00 to 07:00, 1320 to 420, minute 1410 passes the first test and 419 the second; 420 is
  // outside.
  if (quiet.start > quiet.end) return minute >= quiet.start || minute < quiet.end;
  return quiet.start <= minute && minute < quiet.end;
}

std::optional<bool> QuietHoursEdges::look(bool inside) {
  const std::optional<bool> previous = previous_;
  previous_ = inside;
  if (!previous) return inside ? std::optional<bool>(true) : std::nullopt;
  if (*previous != inside) return inside;
  return std::nullopt;
}

bool quiet_hours_round(QuietHoursEdges& edges, const SettingsStore& settings, ToolsState& tools,
                       const QuietHoursClock& clock) {
  const QuietHours quiet = snapshot_settings(settings).quiet_hours;
  const bool timed = quiet.enabled && quiet.start != quiet.end;
  std::optional<LocalDateTime> local =
      local_date_time_of_ms(static_cast<std::int64_t>(clock.now_ms()), *clock.zone);
  // No look is recorded, and true asks for a timed sleep, so another try follows.
  if (!local) return true;
  const auto minute = static_cast<std::uint32_t>(local->seconds / 60);
  if (std::optional<bool> on = edges.look(inside_quiet_hours(quiet, minute))) tools.apply_dnd(*on);
  return timed;
}

void run_quiet_hours(const SettingsStore& settings, ToolsState& tools, const QuietHoursClock& clock) {
  QuietHoursEdges edges;
  bool timed = true;
  do {
    timed = quiet_hours_round(edges, settings, tools, clock);
  } while (clock.sleep(timed));
}

} // namespace pivra
