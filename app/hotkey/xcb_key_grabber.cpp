/*
 * Grabs a shortcut on an X connection and counts its presses. A grab turns the key into a keysym,
 * then into keycodes, and records what it holds in the grab list. That list later decides which
 * key events count, and the holding flag carries a key's state from one call to the next.
 */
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

// Without it, a held key sends release and press pairs, each looking like a
// new press.
void ask_for_detectable_auto_repeat(xcb_connection_t* c) {
  // XKB has to be negotiated on a connection before its other requests are accepted. Without
  // support the grabber carries on with ordinary auto-repeat.
  XcbReply<xcb_xkb_use_extension_reply_t> use(
      xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
  if (!use || !use->supported) return;
  const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  // The flag is passed twice: first as the bit to change, then as its new value, on.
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
  // Needs the connection, which is a member and so is closed only after this body.
  release();
  xcb_key_symbols_free(symbols_);
}

int XcbKeyGrabber::event_descriptor() const { return x_->broken() ? -1 : x_->file_descriptor(); }

bool XcbKeyGrabber::grab(const Hotkey& hotkey) {
  // A failed grab therefore leaves nothing held, not the previous combination.
  release();
  const std::optional<std::uint32_t> keysym = keysym_for_key(hotkey.key);
  if (!keysym) return false;
  // One keysym can sit on several keys, so every matching keycode is grabbed.
  const std::vector<xcb_keycode_t> keycodes = keycodes_of(symbols_, *keysym);
  if (keycodes.empty()) return false;
  if (!grab_keys_with_locks(*x_, symbols_, keycodes, modifier_mask(hotkey), grabs_)) {
    release();  // ours only: another client's grab stays
    return false;
  }
  return true;
}

void XcbKeyGrabber::release() {
  ungrab_keys(*x_, grabs_);
  // Otherwise a key still down during a change of shortcut could make the new one's first press
  // look like a repeat.
  holding_ = false;
}

int XcbKeyGrabber::take_presses() {
  int presses = 0;
  // Drains until null, because events already read into XCB's own queue no longer make the
  // descriptor readable.
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x_->get())}) {
    // The top bit marks events sent by another client: 0x82 becomes 2, a key press.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
      xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(event.get()));
      continue;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
    // Only the keycode is compared, since modifiers may be let go before the key and change the
    // release event's state.
    const bool ours = std::any_of(grabs_.begin(), grabs_.end(), [&](const KeyGrab& g) { return g.keycode == key->detail; });
    if (!ours) continue;
    if (type == XCB_KEY_RELEASE) {
      holding_ = false;
    } else if (!holding_) {
      // Press, press, release, press counts 2: the second press finds the flag set.
      holding_ = true;
      ++presses;
    }
  }
  return presses;
}

} // namespace pivra
