#include "app/hotkey/xcb_key_grabber.h"

#include <X11/keysym.h>
// The XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>

#include "app/hotkey/hotkey_keysym.h"

namespace pivra {
namespace {

// Keycodes that give `keysym`; empty when the keyboard has none.
std::vector<xcb_keycode_t> keycodes_of(xcb_key_symbols_t* symbols, std::uint32_t keysym) {
  std::vector<xcb_keycode_t> codes;
  XcbReply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols, keysym));
  if (!found) return codes;
  for (const xcb_keycode_t* code = found.get(); *code != XCB_NO_SYMBOL; ++code) codes.push_back(*code);
  return codes;
}

// Without it, a held key sends release and press pairs, each looking like a
// new press.
void ask_for_detectable_auto_repeat(xcb_connection_t* c) {
  XcbReply<xcb_xkb_use_extension_reply_t> use(
      xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
  if (!use || !use->supported) return;
  const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  XcbReply<xcb_xkb_per_client_flags_reply_t> set(xcb_xkb_per_client_flags_reply(
      c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
}

} // namespace

Result<std::unique_ptr<KeyGrabber>> XcbKeyGrabber::open() {
  Result<std::unique_ptr<XcbConnection>> x = XcbConnection::open();
  if (!x) return x.take_error();
  ask_for_detectable_auto_repeat((*x)->get());
  return std::unique_ptr<KeyGrabber>(new XcbKeyGrabber(std::move(*x)));
}

XcbKeyGrabber::XcbKeyGrabber(std::unique_ptr<XcbConnection> x)
    : x_(std::move(x)), symbols_(xcb_key_symbols_alloc(x_->get())) {}

XcbKeyGrabber::~XcbKeyGrabber() {
  release();
  xcb_key_symbols_free(symbols_);
}

int XcbKeyGrabber::event_descriptor() const { return x_->broken() ? -1 : x_->file_descriptor(); }

std::uint16_t XcbKeyGrabber::num_lock_mask() {
  const std::vector<xcb_keycode_t> num_lock = keycodes_of(symbols_, XK_Num_Lock);
  if (num_lock.empty()) return 0;
  XcbReply<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(x_->get(), xcb_get_modifier_mapping(x_->get()), nullptr));
  if (!map) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int per_modifier = map->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int k = 0; k < per_modifier; ++k) {
      const xcb_keycode_t code = codes[modifier * per_modifier + k];
      if (code != 0 && std::count(num_lock.begin(), num_lock.end(), code) > 0) {
        return static_cast<std::uint16_t>(1u << modifier);
      }
    }
  }
  return 0;
}

bool XcbKeyGrabber::grab(const Hotkey& hotkey) {
  release();
  const std::optional<std::uint32_t> keysym = keysym_for_key(hotkey.key);
  if (!keysym) return false;
  const std::vector<xcb_keycode_t> keycodes = keycodes_of(symbols_, *keysym);
  if (keycodes.empty()) return false;
  const std::uint16_t modifiers = modifier_mask(hotkey);
  const std::uint16_t num_lock = num_lock_mask();
  std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
  if (num_lock != 0 && (modifiers & num_lock) == 0) {
    variants.push_back(num_lock);
    variants.push_back(static_cast<std::uint16_t>(num_lock | XCB_MOD_MASK_LOCK));
  }
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t keycode : keycodes) {
    for (std::uint16_t variant : variants) {
      const auto mask = static_cast<std::uint16_t>(modifiers | variant);
      grabs_.push_back({keycode, mask});
      cookies.push_back(xcb_grab_key_checked(x_->get(), 0, x_->root(), mask, keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    }
  }
  bool refused = false;
  for (xcb_void_cookie_t cookie : cookies) refused = request_error(*x_, cookie).has_value() || refused;
  if (refused || x_->broken()) {
    release();  // ours only: another client's grab stays
    return false;
  }
  return true;
}

void XcbKeyGrabber::release() {
  for (const Grab& grab : grabs_) xcb_ungrab_key(x_->get(), grab.keycode, x_->root(), grab.modifiers);
  if (!grabs_.empty()) xcb_flush(x_->get());
  grabs_.clear();
  holding_ = false;
}

int XcbKeyGrabber::take_presses() {
  int presses = 0;
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x_->get())}) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
      xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(event.get()));
      continue;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
    const bool ours = std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.keycode == key->detail; });
    if (!ours) continue;
    if (type == XCB_KEY_RELEASE) {
      holding_ = false;
    } else if (!holding_) {
      holding_ = true;
      ++presses;
    }
  }
  return presses;
}

} // namespace pivra
