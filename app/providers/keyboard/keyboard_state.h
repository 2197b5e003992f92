#pragma once
// One reading of the keyboard: the lock keys, the layout of the active
// group and the window that has the focus. The input language on Linux is
// the X keyboard layout, which is global, not per window; the window still
// decides whether a layout change was the user's (same window) or came with
// a focus change (the desktop switching layouts per window).

#include <cstdint>
#include <string>

namespace pivra {

struct KeyboardState {
  // Which layout is active ("de", "us(intl)"); empty when none is known.
  std::string layout;
  // Its name for people, the group's name in the keymap ("German"); may be
  // empty in a keymap without names.
  std::string layout_name;
  std::uint32_t window = 0;  // the active window; 0 for none
  bool caps = false;
  bool num = false;
  bool operator==(const KeyboardState&) const = default;
};

} // namespace pivra
