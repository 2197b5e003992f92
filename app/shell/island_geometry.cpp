/*
 * Stores the reported pill and rings the watcher when it changed, and keeps the followed monitor
 * in one process-wide cell, copied in and out under its mutex.
 */
#include "app/shell/island_geometry.h"

#include <cmath>

#include "app/shell/island_watcher_bell.h"

namespace pivra {
namespace {

std::mutex& followed_mutex() {
  static std::mutex mutex;
  return mutex;
}

FollowedMonitor& followed_cell() {
  static FollowedMonitor followed;
  return followed;
}

} // namespace

void set_island_rect_impl(IslandGeometry& geometry, double x, double y, double width, double height) {
  bool valid = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width >= 0 &&
               height >= 0;
  const PillRect pill{valid, x, y, width, height};
  // NaN never equals itself, so a report holding one is stored and rings every time.
  if (geometry.pill() == pill) return;
  geometry.set_pill(pill);
  ring_island_watcher();
}

FollowedMonitor followed_monitor() {
  std::lock_guard lock(followed_mutex());
  return followed_cell();
}

void set_followed_monitor(const FollowedMonitor& followed) {
  std::lock_guard lock(followed_mutex());
  followed_cell() = followed;
}

} // namespace pivra
