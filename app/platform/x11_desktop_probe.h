#pragma once
// The island watcher's questions to an X11 desktop, on the watcher thread's
// own XCB connection. Full screen is _NET_WM_STATE_FULLSCREEN on the active
// window (_NET_ACTIVE_WINDOW); the desktop's own window
// (_NET_WM_WINDOW_TYPE_DESKTOP) never counts. Without an X server every
// answer is negative.

#include "app/shell/island_watcher.h"

namespace pivra {

class X11DesktopProbe : public DesktopProbe {
 public:
  NativeWindowId foreground_window() override;
  bool foreground_is_full_screen() override;
  std::optional<ScreenPoint> cursor_position() override;
  std::optional<ScreenRect> monitor_at(ScreenPoint point) override;
};

} // namespace pivra
