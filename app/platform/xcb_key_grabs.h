#pragma once
// Passive key grabs on the root window that hold whatever the lock keys say:
// X counts Caps Lock and Num Lock as modifiers, so each combination is
// grabbed once plain and once with each lock. Grabs are checked, so another
// client's grab of the same combination (BadAccess) fails that request alone.

#include <cstdint>
#include <vector>

#include <xcb/xcb_keysyms.h>

#include "app/platform/xcb_connection.h"

namespace pivra {

struct KeyGrab {
  xcb_keycode_t keycode;
  std::uint16_t modifiers;
};

// Keycodes that give `keysym`; empty when the keyboard has none.
std::vector<xcb_keycode_t> keycodes_of(xcb_key_symbols_t* symbols, std::uint32_t keysym);

// The modifier bit that Num Lock sets in this keyboard's map; 0 for none.
std::uint16_t num_lock_mask(XcbConnection& x, xcb_key_symbols_t* symbols);

// Grabs each keycode with `modifiers` and its lock variants, adding every
// request to `grabs` (refused ones too, so that ungrab_keys can take back the
// rest). False when any was refused.
bool grab_keys_with_locks(XcbConnection& x, xcb_key_symbols_t* symbols, const std::vector<xcb_keycode_t>& keycodes,
                          std::uint16_t modifiers, std::vector<KeyGrab>& grabs);

// Takes back this client's grabs (never another client's) and empties the list.
void ungrab_keys(XcbConnection& x, std::vector<KeyGrab>& grabs);

} // namespace pivra
