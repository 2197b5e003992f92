#pragma once
// The focus tracker's waiter on X11, on a connection of its own: wakes when
// the root's _NET_ACTIVE_WINDOW changes, when the active window gets its
// process id (_NET_WM_PID) and, when asked, when its name changes
// (_NET_WM_NAME, WM_NAME). Other property changes are read and dropped.

#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "app/focus/focus_waiter.h"
#include "app/platform/xcb_connection.h"

namespace pivra {

class X11FocusWaiter final : public FocusWaiter {
 public:
  // Nothing without an X server.
  static std::unique_ptr<X11FocusWaiter> open(const std::string& display = {});

  bool wait(std::uint64_t timeout_ms, bool names) override;

 private:
  explicit X11FocusWaiter(std::unique_ptr<XcbConnection> x);

  // Reads every event that waits: true when one of them counts.
  bool take_changes(bool names);

  std::unique_ptr<XcbConnection> x_;
  xcb_window_t active_ = XCB_WINDOW_NONE;
};

} // namespace pivra
