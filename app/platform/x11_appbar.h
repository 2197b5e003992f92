#pragma once
// The reserved strip on X11: a 1x1 dock window on every desktop that takes
// no input and carries _NET_WM_STRUT_PARTIAL (and the older _NET_WM_STRUT);
// window managers keep maximised windows and the work area out of the strut.
// The window lives on the app-bar thread with a connection of its own; an
// eventfd wakes that thread for posted messages. Removing a strip deletes
// the two properties; the X server destroys a dead client's windows, struts
// and all.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/xcb_connection.h"
#include "app/shell/appbar.h"
#include "app/shell/screen.h"

namespace pivra {

// _NET_WM_STRUT_PARTIAL for `strip` (left, right, top, bottom, then the
// start and end of each edge's span). Struts count from the screen's edge,
// so a strip with another monitor above its columns has none.
std::optional<std::array<std::uint32_t, 12>> strut_for(const StripRect& strip, const std::vector<ScreenRect>& monitors);

// Each call speaks through the calling thread's own connection: removals
// come from set-up, the exit path, fatal errors and the guard process.
class X11AppbarDesktop : public AppbarDesktop {
 public:
  std::unique_ptr<AppbarWindow> create_window() override;
  void remove(AppbarWindowId window) override;
  bool window_exists(AppbarWindowId window) override;
  std::optional<int> start_guard(AppbarWindowId window) override;
  void stop_guard(int guard) override;
};

} // namespace pivra
