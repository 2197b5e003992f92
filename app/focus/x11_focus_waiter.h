#pragma once
// The focus tracker's waiter on X11, on a connection of its own: wakes when
// the root's _NET_ACTIVE_WINDOW changes, when the active window gets its
// process id (_NET_WM_PID) and, when asked, when its name changes
// (_NET_WM_NAME, WM_NAME) or the user touches keyboard or mouse (XInput 2
// raw events, selected only for such a wait). Other property changes are
// read and dropped.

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

  bool wait(std::uint64_t timeout_ms, FocusWake wake) override;

 private:
  X11FocusWaiter(std::unique_ptr<XcbConnection> x, std::uint8_t xinput_opcode);

  // Reads every event that waits: true when one of them counts.
  bool take_changes(FocusWake wake);
  // Selects raw input for a wait that asks for it, and none otherwise:
  // false when it cannot be heard.
  bool hear_input(bool input);

  std::unique_ptr<XcbConnection> x_;
  xcb_window_t active_ = XCB_WINDOW_NONE;
  std::uint8_t xinput_opcode_ = 0;  // 0 without XInput 2
  bool hearing_input_ = false;
};

} // namespace pivra
