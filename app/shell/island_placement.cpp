/*
 * Picks the island's monitor, centres the window along its top edge, and moves the window between
 * being shown without focus and taking typing. place_island carries a placement through: it
 * chooses the monitor, computes physical pixels, moves and sizes the window, then stores the
 * result in the shared geometry before the watcher and the app bar hear of it. Typing mode is
 * process-wide: its start remembers the foreground window and its end may hand the foreground
 * back.
 */
#include "app/shell/island_placement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "app/shell/appbar.h"
#include "app/shell/island_watcher_bell.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

std::atomic<bool> typing_mode{false};
// The window to go back to after typing; 0 means there is none.
std::atomic<NativeWindowId> typing_previous{0};

std::uint32_t scaled_length(double logical, double scale) {
  double value = std::round(logical * scale);  // half away from zero
  // Written as a negation so that NaN also gives 0, because converting NaN to an integer is
  // undefined. A logical 38 at scale 1.25 is 47.5 and becomes 48.
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

std::int32_t to_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::optional<Monitor> choose_island_monitor(const std::optional<std::vector<Monitor>>& listed,
                                             const std::optional<Monitor>& primary, const Settings& settings,
                                             const FollowedMonitor& followed) {
  if (!listed) return std::nullopt;
  // The followed monitor is known by its corner alone. If no listed monitor has that corner now,
  // the choice falls through to the named one, then the primary, then the first listed.
  if (settings.appearance.follow_cursor && followed.valid) {
    for (const Monitor& m : *listed) {
      if (m.area.x == followed.x && m.area.y == followed.y) return m;
    }
  }
  if (!settings.monitor.empty()) {
    for (const Monitor& m : *listed) {
      if (m.name && *m.name == settings.monitor) return m;
    }
  }
  if (primary) return primary;
  if (listed->empty()) return std::nullopt;
  return listed->front();
}

PlacementMonitor placement_on(const Monitor& monitor) {
  return PlacementMonitor{true, monitor.scale, monitor.area.x, monitor.area.y, monitor.area.width,
                          monitor.area.height};
}

ScreenRect island_rect(const Monitor& monitor) {
  ScreenRect rect;
  rect.width = scaled_length(kIslandWidth, monitor.scale);
  rect.height = scaled_length(kIslandHeight, monitor.scale);
  // Signed 64-bit arithmetic, since unsigned subtraction would wrap for a window wider than its
  // monitor: 2000 on 1920 gives -40, an equal overhang on both sides.
  std::int64_t offset = (static_cast<std::int64_t>(monitor.area.width) - static_cast<std::int64_t>(rect.width)) / 2;
  rect.x = to_i32(monitor.area.x + offset);
  rect.y = monitor.area.y;
  return rect;
}

std::optional<PlacementMonitor> place_island(App& app, const Settings& settings, IslandGeometry& geometry) {
  WindowShell& shell = app.shell();
  if (!shell.window_status(ISLAND_WINDOW).exists) return std::nullopt;
  std::optional<Monitor> monitor = choose_island_monitor(shell.monitors(ISLAND_WINDOW),
                                                         shell.primary_monitor(ISLAND_WINDOW), settings,
                                                         followed_monitor());
  if (!monitor) return std::nullopt;

  ScreenRect rect = island_rect(*monitor);
  shell.set_window_position(ISLAND_WINDOW, rect.x, rect.y);
  shell.set_window_physical_size(ISLAND_WINDOW, rect.width, rect.height);

  PlacementMonitor placed = placement_on(*monitor);
  const WindowOrigin origin{monitor->scale, rect.x, rect.y};
  // Compared before set_origin overwrites the old value; a change of scale alone also counts as
  // moved.
  const bool moved = geometry.origin() != origin;
  geometry.set_origin(origin);
  geometry.set_monitor(placed);
  if (moved) ring_island_watcher();
  update_appbar(app, settings, geometry);
  return placed;
}

void show_island(App& app) {
  WindowShell& shell = app.shell();
  // Read before the show, which may itself bring the island to the foreground.
  NativeWindowId before = shell.foreground_window();
  shell.set_window_focusable(ISLAND_WINDOW, false);
  shell.window_op(ISLAND_WINDOW, WindowOp::show);
  NativeWindowId island = shell.native_window(ISLAND_WINDOW);
  // Hands the foreground back only if the island really took it; a third window that came forward
  // meanwhile is left alone.
  if (before != 0 && island != 0 && before != island && shell.foreground_window() == island) {
    shell.activate_window(before);
  }
}

void start_island_typing(App& app) {
  WindowShell& shell = app.shell();
  if (!shell.window_status(ISLAND_WINDOW).exists) return;
  // Only the first start records the previous window. A repeated one would find the island in
  // front and overwrite the remembered window with 0.
  if (!typing_mode.exchange(true)) {
    NativeWindowId foreground = shell.foreground_window();
    typing_previous.store(foreground == shell.native_window(ISLAND_WINDOW) ? 0 : foreground);
  }
  shell.set_window_focusable(ISLAND_WINDOW, true);
  shell.window_op(ISLAND_WINDOW, WindowOp::focus);
  ring_island_watcher();
}

void end_island_typing(App& app, bool restore) {
  // An end without a start, or a second end, does nothing.
  if (!typing_mode.exchange(false)) return;
  ring_island_watcher();
  NativeWindowId previous = typing_previous.exchange(0);
  WindowShell& shell = app.shell();
  NativeWindowId island = shell.native_window(ISLAND_WINDOW);
  // By now the mode and the remembered window are cleared, so a vanished island leaves no stale
  // state.
  if (!shell.window_status(ISLAND_WINDOW).exists || island == 0) return;
  shell.set_window_focusable(ISLAND_WINDOW, false);
  // If another window is already in front, it keeps the foreground even when restore is set.
  if (restore && previous != 0 && shell.foreground_window() == island) shell.activate_window(previous);
}

bool island_typing_mode() { return typing_mode.load(); }

} // namespace pivra
