/*
 * Drives the island by counting ticks: tick() runs the rules whose turn it is, and start() must
 * have succeeded first, since it puts the window into the state the rules assume. The rules share
 * what they find through members, so hidden_ and follow_ from the full-screen rule steer those
 * after it. IslandWatchLoop sets the pace and asks may_wait() whether to block for a change before
 * the next tick.
 */
#include "app/shell/island_watcher.h"

#include <chrono>
#include <thread>

namespace pivra {

// The pill is in logical pixels relative to the window, so it is scaled before the window's
// physical corner is added. With x 100, width 200, scale 1 and origin 260, the zone runs from 356
// up to but not including 564.
bool pointer_over_pill(const PillRect& pill, const WindowOrigin& origin, ScreenPoint pointer) {
  if (!pill.valid) return false;
  const double s = origin.scale > 0 ? origin.scale : 1;
  const double x = pointer.x;
  const double y = pointer.y;
  return (pill.x - 4) * s + origin.x <= x && x < (pill.x + pill.width + 4) * s + origin.x && origin.y <= y &&
         y < (pill.y + pill.height + 4) * s + origin.y;
}

IslandWatcher::IslandWatcher(IslandWindowOps& island, DesktopProbe& desktop, SettingsStore settings,
                             IslandGeometry& geometry, const std::atomic<bool>& drawing_mode,
                             std::function<std::uint64_t()> clock)
    : island_(island),
      desktop_(desktop),
      settings_(std::move(settings)),
      geometry_(geometry),
      drawing_mode_(drawing_mode),
      clock_(std::move(clock)) {}

bool IslandWatcher::start() {
  if (!island_.island_exists()) return false;
  // Matches hovered_ being false at first: hover_rule() sets click-through only when the hover
  // changes.
  island_.set_click_through(true);
  island_window_ = island_.island_window();
  placement_ = island_.place(snapshot_settings(settings_));
  follow_ = snapshot_settings(settings_).appearance.follow_cursor;
  return true;
}

void IslandWatcher::tick() {
  ++n_;
  // Runs first, so that a hide on this tick already stops the follow rule and makes the hover rule
  // let go of the pointer.
  if (n_ % kFullScreenEvery == 0) full_screen_rule();
  if (n_ % kFollowEvery == 0 && follow_ && !hidden_) follow_rule();
  if (n_ % kMonitorCheckEvery == 0) monitor_check();
  if (island_window_ != 0) typing_rule();
  hover_rule();
}

void IslandWatcher::full_screen_rule() {
  Settings settings = snapshot_settings(settings_);
  follow_ = settings.appearance.follow_cursor;
  if (!follow_) {
    set_followed_monitor(FollowedMonitor{});
    candidate_.reset();
  }
  // The desktop is asked last, and not at all while the setting or drawing mode rules hiding out.
  bool full = settings.hide_in_fullscreen && !drawing_mode_.load() && desktop_.foreground_is_full_screen();
  if (full == hidden_) return;
  geometry_.set_hidden_fullscreen(full);
  if (full) {
    island_.hide();
  } else {
    island_.show();
  }
  island_.update_appbar(settings);
  hidden_ = full;
}

void IslandWatcher::follow_rule() {
  if (island_.typing_mode()) return;
  std::optional<ScreenPoint> cursor = desktop_.cursor_position();
  if (!cursor) return;
  std::optional<ScreenRect> monitor = desktop_.monitor_at(*cursor);
  if (!monitor) return;
  if (placement_ && placement_->x == monitor->x && placement_->y == monitor->y) {
    candidate_.reset();
    return;
  }
  std::uint64_t now = clock_();
  if (!candidate_ || candidate_->x != monitor->x || candidate_->y != monitor->y) {
    candidate_ = Candidate{monitor->x, monitor->y, now};
    return;
  }
  // A monitor first seen on tick 5 has rested 150 ms on tick 10 and 300 ms on tick 15, when the
  // island moves.
  if (now - candidate_->since < kFollowDwellMs) return;
  // Set before place(), because the choice of monitor depends on it.
  set_followed_monitor(FollowedMonitor{true, monitor->x, monitor->y});
  placement_ = island_.place(snapshot_settings(settings_));
  candidate_.reset();
}

void IslandWatcher::monitor_check() {
  Settings settings = snapshot_settings(settings_);
  std::optional<PlacementMonitor> chosen = island_.chosen_monitor(settings);
  // With both known, a new scale or size counts as much as a new corner; otherwise the monitor
  // must have appeared or gone.
  bool moved = chosen && placement_ ? *chosen != *placement_ : chosen.has_value() != placement_.has_value();
  if (moved) placement_ = island_.place(settings);
}

void IslandWatcher::typing_rule() {
  if (!island_.typing_mode()) {
    if (typing_seen_) island_.set_no_activate();
    typing_seen_ = false;
    lost_ = 0;
    return;
  }
  typing_seen_ = true;
  if (desktop_.foreground_window() == island_window_) {
    lost_ = 0;
  } else if (++lost_ == kTypingLostTicks) {
    // Reached after 50 ticks, about 1.5 s, and once per loss because the count is compared for
    // equality.
    island_.end_typing();
  }
}

void IslandWatcher::hover_rule() {
  bool now = false;
  if (!hidden_) {
    auto [pill, origin] = geometry_.pill_and_origin();
    // Without a pill nothing can be over it: the pointer is not asked for.
    if (pill.valid) {
      std::optional<ScreenPoint> cursor = desktop_.cursor_position();
      now = cursor && pointer_over_pill(pill, origin, *cursor);
    }
  }
  if (now == hovered_) return;
  island_.set_click_through(!now);
  island_.emit_hover(now);
  hovered_ = now;
}

bool IslandWatcher::may_wait() const {
  // After a wait at tick 100 last_change_ is 101, so tick 200 is refused (200 < 201) and tick 300
  // may wait.
  if (n_ % kMonitorCheckEvery != 0 || n_ < last_change_ + kMonitorCheckEvery) return false;
  // A dwell that the follow rule can still complete, or a keyboard loss
  // being counted, is timed by the ticks themselves.
  bool dwelling = candidate_ && follow_ && !hidden_ && !island_.typing_mode();
  return !dwelling && lost_ == 0;
}

bool SleepingWaiter::sleep_tick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kWatchTickMs));
  return false;
}

void IslandWatchLoop::step() {
  if (can_wait_ && watcher_.may_wait()) {
    if (waiter_.wait_for_change()) {
      // Has to come before tick(), since it marks tick n_ + 1 as the one that sees the change.
      watcher_.note_change();
    } else {
      can_wait_ = false;
    }
  }
  if (waiter_.sleep_tick()) watcher_.note_change();
  watcher_.tick();
}

void run_island_watcher(IslandWatcher& watcher, ChangeWaiter& waiter) {
  if (!watcher.start()) return;
  IslandWatchLoop loop(watcher, waiter);
  for (;;) loop.step();
}

} // namespace pivra
