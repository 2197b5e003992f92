#pragma once
// The island watcher keeps the island in step with the desktop for the life
// of the process. Every 30 ms tick it tracks whether the pointer is over the
// visible pill (only then does the island take clicks; elsewhere they pass
// through to the windows beneath) and, in typing mode, whether the island
// still has the keyboard. Every 16th tick it hides the island over a
// full-screen window and shows it again afterwards; every 5th, with
// follow_cursor on, it moves the island to a monitor the cursor has rested
// on for 300 ms; every 100th it places the island again when the monitor it
// should be on changed.
//
// Ticking costs a wake-up and a round trip to the X server 33 times a
// second, so while nothing changes the watcher waits: after a 100th tick
// that followed a whole round of 100 ticks without a change, and with no
// dwell or keyboard loss being timed, it sleeps until the desktop or the
// application changes something a rule reads. Each rule thus runs at least
// once after every change, in the order and on the tick grid above; only
// the time between two ticks stretches while all is quiet.
//
// The rules run over three seams: the desktop's answers, asked on the
// watcher's own thread; what is done to the island, which the application
// carries out on the windowing thread; and the waiting between ticks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/settings/settings_store.h"
#include "app/shell/island_geometry.h"
#include "app/shell/screen.h"
#include "app/shell/window_shell.h"

namespace pivra {

// Desktop queries; a failed one is its negative answer.
class DesktopProbe {
 public:
  virtual ~DesktopProbe() = default;
  // 0 when no window is active.
  virtual NativeWindowId foreground_window() = 0;
  // The active window is shown full screen; the desktop's own window never is.
  virtual bool foreground_is_full_screen() = 0;
  virtual std::optional<ScreenPoint> cursor_position() = 0;
  // The monitor at `point`; nothing between monitors.
  virtual std::optional<ScreenRect> monitor_at(ScreenPoint point) = 0;
};

// What the watcher does to the island window.
class IslandWindowOps {
 public:
  virtual ~IslandWindowOps() = default;
  virtual bool island_exists() = 0;
  // 0 when not known.
  virtual NativeWindowId island_window() = 0;
  virtual bool typing_mode() = 0;
  virtual void set_click_through(bool through) = 0;
  virtual void emit_hover(bool hovered) = 0;
  virtual void hide() = 0;
  // Shown again without becoming the active window.
  virtual void show() = 0;
  virtual void set_no_activate() = 0;
  // Ends typing mode without handing the focus back and tells the page.
  virtual void end_typing() = 0;
  // The monitor the island was placed on / would be placed on now.
  virtual std::optional<PlacementMonitor> place(const Settings& settings) = 0;
  virtual std::optional<PlacementMonitor> chosen_monitor(const Settings& settings) = 0;
  virtual void update_appbar(const Settings& settings) = 0;
};

// How the watcher's thread passes the time between ticks.
class ChangeWaiter {
 public:
  virtual ~ChangeWaiter() = default;
  // Sleeps one tick; true when something a rule reads may have changed
  // since the last call of either.
  virtual bool sleep_tick() = 0;
  // Blocks until something a rule reads may have changed; false at once
  // when this waiter cannot tell (the watcher then ticks for ever).
  virtual bool wait_for_change() = 0;
};

// Only sleeps: for a desktop whose changes cannot be waited on.
class SleepingWaiter : public ChangeWaiter {
 public:
  bool sleep_tick() override;
  bool wait_for_change() override { return false; }
};

inline constexpr std::uint64_t kWatchTickMs = 30;
inline constexpr std::uint64_t kFullScreenEvery = 16;
inline constexpr std::uint64_t kFollowEvery = 5;
inline constexpr std::uint64_t kMonitorCheckEvery = 100;
inline constexpr std::uint64_t kFollowDwellMs = 300;
inline constexpr std::uint32_t kTypingLostTicks = 50;

// The hover zone: the pill grown by 4 logical pixels to the left, right and
// bottom, and upward to the top edge of the island window.
bool pointer_over_pill(const PillRect& pill, const WindowOrigin& origin, ScreenPoint pointer);

class IslandWatcher {
 public:
  // `clock` gives monotonic milliseconds.
  IslandWatcher(IslandWindowOps& island, DesktopProbe& desktop, SettingsStore settings, IslandGeometry& geometry,
                const std::atomic<bool>& drawing_mode, std::function<std::uint64_t()> clock);

  // The island starts click-through and is placed; false when there is no
  // island window (the watcher has nothing to do).
  bool start();
  // One tick's work, after its 30 ms sleep.
  void tick();
  // Something a rule reads may have changed before the coming tick.
  void note_change() { last_change_ = n_ + 1; }
  // The watcher may wait for the next change instead of ticking on.
  bool may_wait() const;

 private:
  void full_screen_rule();
  void follow_rule();
  void monitor_check();
  void typing_rule();
  void hover_rule();

  struct Candidate {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint64_t since = 0;
  };

  IslandWindowOps& island_;
  DesktopProbe& desktop_;
  SettingsStore settings_;
  IslandGeometry& geometry_;
  const std::atomic<bool>& drawing_mode_;
  std::function<std::uint64_t()> clock_;

  std::uint64_t n_ = 0;
  bool follow_ = false;
  bool hidden_ = false;
  bool hovered_ = false;
  NativeWindowId island_window_ = 0;
  std::optional<PlacementMonitor> placement_;
  std::optional<Candidate> candidate_;
  std::uint32_t lost_ = 0;
  // The island keeps its no-activate flag (set when it was shown) until
  // typing mode lifts it, so the flag is set again only after typing mode
  // was seen.
  bool typing_seen_ = false;
  // The tick that was the first to see the last change; start counts as one.
  std::uint64_t last_change_ = 0;
};

// The thread's loop: ticks every 30 ms, waiting for a change whenever the
// watcher may.
class IslandWatchLoop {
 public:
  IslandWatchLoop(IslandWatcher& watcher, ChangeWaiter& waiter) : watcher_(watcher), waiter_(waiter) {}
  // Waits if it may, then sleeps a tick and does its work.
  void step();

 private:
  IslandWatcher& watcher_;
  ChangeWaiter& waiter_;
  bool can_wait_ = true;
};

// The thread's body: start, then the loop for ever. Returns only when there
// is no island window.
void run_island_watcher(IslandWatcher& watcher, ChangeWaiter& waiter);

} // namespace pivra
