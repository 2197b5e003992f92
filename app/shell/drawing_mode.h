#pragma once
// Drawing mode's flags: whether the drawing overlay covers the screen, and
// what its commands, the window events and the drawing copy share. Each
// field is read and written on its own, without a lock. While `drawing` is
// on, the island watcher keeps the island shown over full-screen windows.

#include <atomic>
#include <cstdint>

#include "app/shell/window_shell.h"

namespace pivra {

struct DrawingFlags {
  // Set only by draw_toggle, cleared only by close_drawing.
  std::atomic<bool> drawing{false};
  // The overlay page has loaded; never cleared.
  std::atomic<bool> page_ready{false};
  // The window in front when drawing mode was entered; 0 for none.
  std::atomic<NativeWindowId> previous_foreground{0};
  // Unix milliseconds of the last entry.
  std::atomic<std::uint64_t> opened_at{0};
  // A copy has hidden the overlay to read the screen: its focus loss does
  // not end drawing mode.
  std::atomic<bool> capturing{false};
};

DrawingFlags& drawing_flags();

} // namespace pivra
