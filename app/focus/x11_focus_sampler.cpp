/*
 * Answers the tracker's questions about the desktop by asking the X server afresh at each call;
 * the sampler holds no state. Idle time and minimising look up the calling thread's connection
 * first, and fall back to 0 or to doing nothing when there is none.
 */
#include "app/focus/x11_focus_sampler.h"

#include <xcb/screensaver.h>

#include "app/foreground/app_display_name.h"
#include "app/platform/xcb_connection.h"

namespace pivra {
namespace {

constexpr std::uint32_t kIconicState = 3;

} // namespace

std::optional<ForegroundApp> X11FocusSampler::foreground() { return foreground_app(); }

std::uint64_t X11FocusSampler::idle_ms() {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return 0;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x->get(), &xcb_screensaver_id);
  if (!extension || !extension->present) return 0;
  XcbReply<xcb_screensaver_query_info_reply_t> info(
      xcb_screensaver_query_info_reply(x->get(), xcb_screensaver_query_info(x->get(), x->root()), nullptr));
  // A failed query reads as 0, the same as a user who is active now.
  return info ? info->ms_since_user_input : 0;
}

void X11FocusSampler::minimise(std::uint64_t window) {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return;
  const xcb_atom_t change_state = x->intern_atoms({"WM_CHANGE_STATE"}).at(0);
  if (change_state == XCB_ATOM_NONE) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window);
  message.type = change_state;
  message.data.data32[0] = kIconicState;
  // The request goes to the root window, where the window manager listens with these masks;
  // message.window says which window is meant.
  xcb_send_event(x->get(), 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // XCB buffers requests, and no reply is awaited here that would push this one out.
  xcb_flush(x->get());
}

std::string X11FocusSampler::display_name(const std::string& exe) { return app_display_name(exe); }

} // namespace pivra
