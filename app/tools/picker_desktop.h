#pragma once
// What the colour picker needs of the desktop: the pointer and the Escape
// key taken over for the length of a run (a crosshair pointer while it
// lasts), their events in order, and the colour of one screen pixel. The X11
// form grabs on a connection of its own; tests script a fake.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/shell/screen.h"
#include "app/shell/window_shell.h"
#include "app/tools/colour_cards.h"

namespace pivra {

struct PickerEvent {
  enum class Kind : std::uint8_t { motion, left_down, right_down, left_up, right_up, escape };
  Kind kind = Kind::motion;
  ScreenPoint point;
  // For a press: the top-level window under the pointer (a window manager's
  // frame stands for the window it holds); 0 over the bare desktop.
  NativeWindowId top_level = 0;
};

class PickerDesktop {
 public:
  virtual ~PickerDesktop() = default;

  // The top-level window that holds `window` (its frame when a window
  // manager framed it); 0 when there is none.
  virtual NativeWindowId top_level_of(NativeWindowId window) = 0;
  virtual std::optional<ScreenPoint> pointer() = 0;
  // Takes the pointer and the Escape key; false when either was refused
  // (another program holds a grab), and then nothing is held.
  virtual bool take_input() = 0;
  virtual void release_input() = 0;
  // The next event, waiting until `deadline`; nothing at the deadline, as
  // soon as `cancel_fd` is readable (it is only polled, never read), or once
  // the desktop has gone.
  virtual std::optional<PickerEvent> next_event(std::chrono::steady_clock::time_point deadline, int cancel_fd) = 0;
  // The pixel's colour; nothing off every monitor or when it cannot be read.
  // Called from the card thread while the picker thread waits for events.
  virtual std::optional<Rgb> pixel_at(ScreenPoint point) = 0;
};

} // namespace pivra
