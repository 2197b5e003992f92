#pragma once
// The keyboard of the X display, through the XKB extension on this thread's
// own connection: the indicators named "Caps Lock" and "Num Lock", the
// effective group (wrapped into the keymap's groups) and its name, the
// layout the rules gave that group (_XKB_RULES_NAMES on the root window, so
// that loading a keymap with another layout counts as a change), and the
// active window. Indicator, group, keymap and name changes and changes of
// the active window arrive as events. Without a display there is no
// reading; the connection is tried again at most every 30 s.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "app/platform/xcb_connection.h"
#include "app/providers/keyboard/keyboard_source.h"

namespace pivra {

inline constexpr std::chrono::seconds kKeyboardReconnectPause{30};

class XkbKeyboard final : public KeyboardSource {
 public:
  // `display` empty: DISPLAY.
  explicit XkbKeyboard(std::string display = {}) : display_(std::move(display)) {}

  std::optional<KeyboardState> read() override;
  int event_fd() const override { return x_ ? x_->file_descriptor() : -1; }
  bool take_events() override;

 private:
  bool connected();
  bool open();
  std::string atom_name(xcb_atom_t atom);

  std::string display_;
  std::unique_ptr<XcbConnection> x_;
  std::chrono::steady_clock::time_point retry_at_{};
  std::uint8_t xkb_event_ = 0;  // the extension's first event code
  xcb_atom_t rules_names_ = XCB_ATOM_NONE;
  std::map<xcb_atom_t, std::string> atom_names_;
};

} // namespace pivra
