#include "app/focus/x11_focus_waiter.h"

#include <algorithm>

#include <xcb/xinput.h>

namespace pivra {

std::unique_ptr<X11FocusWaiter> X11FocusWaiter::open(const std::string& display) {
  Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open(display);
  if (!opened) return nullptr;
  XcbConnection& x = **opened;
  const std::uint32_t root_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  if (request_error(x, xcb_change_window_attributes_checked(x.get(), x.root(), XCB_CW_EVENT_MASK, &root_mask))) {
    return nullptr;
  }
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(x.get(), &xcb_input_id);
  const std::uint8_t xinput_opcode =
      xinput != nullptr && xinput->present && select_raw_input(x, 0) ? xinput->major_opcode : 0;
  std::unique_ptr<X11FocusWaiter> waiter(new X11FocusWaiter(std::move(*opened), xinput_opcode));
  waiter->active_ = follow_active_window_properties(*waiter->x_, XCB_WINDOW_NONE);
  return waiter;
}

X11FocusWaiter::X11FocusWaiter(std::unique_ptr<XcbConnection> x, std::uint8_t xinput_opcode)
    : x_(std::move(x)), xinput_opcode_(xinput_opcode) {}

bool X11FocusWaiter::hear_input(bool input) {
  if (xinput_opcode_ == 0) return !input;
  if (input == hearing_input_) return true;
  constexpr std::uint32_t kTouched = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                     XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
  if (!select_raw_input(*x_, input ? kTouched : 0)) return !input;
  hearing_input_ = input;
  return true;
}

bool X11FocusWaiter::wait(std::uint64_t timeout_ms, FocusWake wake) {
  // Where input cannot be heard, the wait looks again within a second.
  if (!hear_input(wake.input)) timeout_ms = std::min<std::uint64_t>(timeout_ms, 1'000);
  const timespec deadline = deadline_after(timeout_ms);
  // Events that do not count end no wait: the descriptor is polled again,
  // until the same deadline.
  for (;;) {
    saw_change_ = take_changes(wake);
    if (take_ring() || saw_change_) return true;
    if (x_->broken()) {
      // The server went away: the tracker goes on at its one-second pace.
      return poll_until(deadline_after(std::min<std::uint64_t>(timeout_ms, 1'000)), -1) && take_ring();
    }
    if (!poll_until(deadline, x_->file_descriptor())) return false;
  }
}

bool X11FocusWaiter::take_changes(FocusWake wake) {
  bool changed = false;
  // Following the active window asks the server; events that come in
  // meanwhile are queued and read by this same loop.
  while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
    XcbReply<xcb_generic_event_t> held(event);
    const std::uint8_t type = event->response_type & 0x7f;
    // Raw input still on its way from a wait that heard it is dropped.
    if (type == XCB_GE_GENERIC && xinput_opcode_ != 0 &&
        reinterpret_cast<const xcb_ge_generic_event_t*>(event)->extension == xinput_opcode_) {
      if (wake.input) changed = true;
      continue;
    }
    if (type != XCB_PROPERTY_NOTIFY) continue;
    const auto& notify = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
    xcb_ewmh_connection_t* ewmh = x_->ewmh();
    if (notify.window == x_->root()) {
      if (notify.atom != ewmh->_NET_ACTIVE_WINDOW) continue;
      active_ = follow_active_window_properties(*x_, active_);
      changed = true;
    } else if (notify.window == active_ && active_ != XCB_WINDOW_NONE) {
      if (notify.atom == ewmh->_NET_WM_PID) changed = true;
      if (wake.names && (notify.atom == ewmh->_NET_WM_NAME || notify.atom == XCB_ATOM_WM_NAME)) changed = true;
    }
  }
  xcb_flush(x_->get());
  return changed;
}

} // namespace pivra
