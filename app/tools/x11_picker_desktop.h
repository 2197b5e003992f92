#pragma once
// The colour picker on X11, over a connection of its own: an active grab of
// the pointer on the root window with a crosshair cursor, so that neither
// the click nor its release reaches the program under the pointer; a passive
// grab of Escape with the lock variants (and with Alt unless the window
// manager holds that); pixels
// read as 1 × 1 images of the root window. A grab another program holds
// refuses ours.

#include <memory>
#include <optional>
#include <vector>

#include "app/platform/xcb_connection.h"
#include "app/platform/xcb_key_grabs.h"
#include "app/shell/screen.h"
#include "app/tools/picker_desktop.h"

namespace pivra {

class X11PickerDesktop final : public PickerDesktop {
 public:
  // Connects to DISPLAY; without an X server every grab is refused.
  X11PickerDesktop();
  ~X11PickerDesktop() override;

  NativeWindowId top_level_of(NativeWindowId window) override;
  std::optional<ScreenPoint> pointer() override;
  bool take_input() override;
  void release_input() override;
  std::optional<PickerEvent> next_event(std::chrono::steady_clock::time_point deadline, int cancel_fd) override;
  std::optional<Rgb> pixel_at(ScreenPoint point) override;

 private:
  std::optional<PickerEvent> translate(const xcb_generic_event_t& event) const;

  std::unique_ptr<XcbConnection> x_;
  // Pixels are read on the card's thread. A reply awaited on `x_` would pull
  // the grabbed input into the library's queue, unseen by `next_event`
  // sleeping on the socket, so they have a connection of their own.
  std::unique_ptr<XcbConnection> pixels_;
  xcb_key_symbols_t* symbols_ = nullptr;
  std::vector<KeyGrab> key_grabs_;
  std::vector<xcb_keycode_t> escape_;
  bool pointer_grabbed_ = false;
  xcb_cursor_t cursor_ = XCB_NONE;
  std::vector<ScreenRect> monitors_;
};

} // namespace pivra
