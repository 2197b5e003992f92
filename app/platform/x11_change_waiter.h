#pragma once
// What the island watcher waits on under X11, on a connection of its own:
// the pointer's raw motion (XInput 2, selected on the root, so it comes
// whatever window the pointer is over), the active window (_NET_ACTIVE_WINDOW)
// and that window's _NET_WM_STATE, the monitors (RandR), and the
// application's bell. Other property changes are read and dropped. A pointer
// warp (XWarpPointer, as scripts move it) makes no raw motion, so a wait also
// asks where the pointer is every 2 s, on a second connection that is never
// waited on: each answer is read at the next check, long after it came, and
// a check costs one wake-up. A warp is thus seen within 4 s.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "app/platform/xcb_connection.h"
#include "app/shell/island_watcher.h"

namespace pivra {

inline constexpr int kPointerCheckMs = 2000;

class X11ChangeWaiter : public ChangeWaiter {
 public:
  // Nothing without an X server, without XInput 2 on it or without the
  // application's bell: then no change could be waited on.
  static std::unique_ptr<X11ChangeWaiter> open(const std::string& display = {});
  ~X11ChangeWaiter() override;

  bool sleep_tick() override;
  bool wait_for_change() override;

 private:
  X11ChangeWaiter(std::unique_ptr<XcbConnection> x, std::unique_ptr<XcbConnection> checks, std::uint8_t xinput_opcode,
                  std::uint8_t randr_first_event);

  // Reads every event that waits and the bell: true when one of them counts.
  bool take_changes();
  bool counts(const xcb_generic_event_t& event);
  // Listens to the state of the window that is active now instead of the
  // one before.
  void follow_active_window();
  struct PointerAt {
    bool answered = false;
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool operator==(const PointerAt&) const = default;
  };
  // Where the pointer was when the check asked last; then asks again.
  PointerAt take_pointer();

  std::unique_ptr<XcbConnection> x_;
  std::unique_ptr<XcbConnection> checks_;
  std::optional<xcb_query_pointer_cookie_t> asked_;
  std::uint8_t xinput_opcode_;
  std::uint8_t randr_first_event_;  // 0 without RandR
  xcb_window_t active_ = XCB_WINDOW_NONE;
};

} // namespace pivra
