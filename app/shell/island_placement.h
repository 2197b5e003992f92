#pragma once
// Where the island window stands and how it takes focus. The island is
// 760 by 340 logical pixels, centred at the top edge of its monitor (the page
// itself keeps the pill below the top offset), and is shown without ever
// becoming the active window, except in typing mode, when the page needs the
// keyboard.

#include <optional>
#include <vector>

#include "app/settings/settings.h"
#include "app/shell/app.h"
#include "app/shell/island_geometry.h"
#include "app/shell/screen.h"

namespace pivra {

inline constexpr double kIslandWidth = 760;
inline constexpr double kIslandHeight = 340;

// First match: the followed monitor (with follow_cursor on), the monitor
// named by `settings.monitor` (exact bytes), the primary, the first listed.
// Nothing when the list could not be read, even if another rule would match.
std::optional<Monitor> choose_island_monitor(const std::optional<std::vector<Monitor>>& listed,
                                             const std::optional<Monitor>& primary, const Settings& settings,
                                             const FollowedMonitor& followed);

// The record of a placement on `monitor`.
PlacementMonitor placement_on(const Monitor& monitor);

// The window's rectangle on `monitor`: the size scaled and rounded half away
// from zero, centred (the halving truncates toward zero), top edge on the
// monitor's top edge.
ScreenRect island_rect(const Monitor& monitor);

// Moves and sizes the island window on its monitor, records the placement
// in `geometry` and has the reserved strip follow it. The monitor, or
// nothing when there is no island window or no monitor.
std::optional<PlacementMonitor> place_island(App& app, const Settings& settings, IslandGeometry& geometry);

// Shows the island without making it the active window.
void show_island(App& app);

// Typing mode: the island takes the keyboard until typing ends, then gives
// the focus back to the window that had it (with `restore`).
void start_island_typing(App& app);
void end_island_typing(App& app, bool restore);
bool island_typing_mode();

} // namespace pivra
