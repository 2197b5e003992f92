/*
 * Turns a keysym into keycodes and grabs them on the root window in the variants that the lock
 * keys produce. grab_keys_with_locks sends the whole batch before it collects the answers, and
 * notes each request in the caller's list as it goes. ungrab_keys works from that list and needs
 * the same connection, because a grab belongs to the client that made it.
 */
#include "app/platform/xcb_key_grabs.h"

#include <algorithm>

#include <X11/keysym.h>

namespace pivra {

std::vector<xcb_keycode_t> keycodes_of(xcb_key_symbols_t* symbols, std::uint32_t keysym) {
  std::vector<xcb_keycode_t> codes;
  XcbReply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols, keysym));
  if (!found) return codes;
  for (const xcb_keycode_t* code = found.get(); *code != XCB_NO_SYMBOL; ++code) codes.push_back(*code);
  return codes;
}

std::uint16_t num_lock_mask(XcbConnection& x, xcb_key_symbols_t* symbols) {
  const std::vector<xcb_keycode_t> num_lock = keycodes_of(symbols, XK_Num_Lock);
  if (num_lock.empty()) return 0;
  XcbReply<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(x.get(), xcb_get_modifier_mapping(x.get()), nullptr));
  if (!map) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int per_modifier = map->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int k = 0; k < per_modifier; ++k) {
      // The map is 8 rows of per_modifier keycodes, unused places being 0. With 4 to a row, a
      // match at index 17 lies in row 4 and gives 1 << 4 = 16, which is Mod2.
      const xcb_keycode_t code = codes[modifier * per_modifier + k];
      if (code != 0 && std::count(num_lock.begin(), num_lock.end(), code) > 0) {
        return static_cast<std::uint16_t>(1u << modifier);
      }
    }
  }
  return 0;
}

bool grab_keys_with_locks(XcbConnection& x, xcb_key_symbols_t* symbols, const std::vector<xcb_keycode_t>& keycodes,
                          std::uint16_t modifiers, std::vector<KeyGrab>& grabs) {
  const std::uint16_t num_lock = num_lock_mask(x, symbols);
  std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
  // With Control (4) and Num Lock on 16 the masks become 4, 6, 20 and 22. If the caller's
  // modifiers already hold the Num Lock bit, these two variants would only repeat the first two.
  if (num_lock != 0 && (modifiers & num_lock) == 0) {
    variants.push_back(num_lock);
    variants.push_back(static_cast<std::uint16_t>(num_lock | XCB_MOD_MASK_LOCK));
  }
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t keycode : keycodes) {
    for (std::uint16_t variant : variants) {
      const auto mask = static_cast<std::uint16_t>(modifiers | variant);
      grabs.push_back({keycode, mask});
      cookies.push_back(
          xcb_grab_key_checked(x.get(), 0, x.root(), mask, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
  }
  bool refused = false;
  // The call stands left of || so that every cookie's answer is taken, even after a refusal.
  for (xcb_void_cookie_t cookie : cookies) refused = request_error(x, cookie).has_value() || refused;
  return !refused && !x.broken();
}

void ungrab_keys(XcbConnection& x, std::vector<KeyGrab>& grabs) {
  for (const KeyGrab& grab : grabs) xcb_ungrab_key(x.get(), grab.keycode, x.root(), grab.modifiers);
  // Unchecked requests stay in XCB's buffer until something flushes it.
  if (!grabs.empty()) xcb_flush(x.get());
  grabs.clear();
}

} // namespace pivra
