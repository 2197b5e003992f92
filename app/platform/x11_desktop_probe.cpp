/*
 * Answers the watcher's questions by asking the X server afresh on each call, keeping no state in
 * the probe itself. Every method first fetches the calling thread's XCB connection and gives a
 * negative answer when there is none. Failed requests end in the same negative answers.
 */
#include "app/platform/x11_desktop_probe.h"

#include <algorithm>

#include "app/platform/xcb_connection.h"
#include "app/platform/xcb_monitors.h"

namespace pivra {
namespace {

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
  return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

} // namespace

NativeWindowId X11DesktopProbe::foreground_window() {
  XcbConnection* x = thread_xcb_connection();
  return x ? read_active_window(*x).value_or(XCB_WINDOW_NONE) : 0;
}

// The window can vanish between these requests. Its atom lists then come back empty, which reads
// as not full screen.
bool X11DesktopProbe::foreground_is_full_screen() {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return false;
  std::optional<xcb_window_t> active = read_active_window(*x);
  if (!active) return false;
  xcb_ewmh_connection_t* ewmh = x->ewmh();
  // Checked first because a desktop window may carry the full-screen state too.
  if (has(read_atom_list(*x, *active, ewmh->_NET_WM_WINDOW_TYPE), ewmh->_NET_WM_WINDOW_TYPE_DESKTOP)) return false;
  return has(read_atom_list(*x, *active, ewmh->_NET_WM_STATE), ewmh->_NET_WM_STATE_FULLSCREEN);
}

std::optional<ScreenPoint> X11DesktopProbe::cursor_position() {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return std::nullopt;
  XcbReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(x->get(), xcb_query_pointer(x->get(), x->root()), nullptr));
  if (!reply) return std::nullopt;
  return ScreenPoint{reply->root_x, reply->root_y};
}

std::optional<ScreenRect> X11DesktopProbe::monitor_at(ScreenPoint point) {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return std::nullopt;
  std::optional<std::vector<ScreenRect>> monitors = read_monitors(*x);
  if (!monitors) return std::nullopt;
  // Where monitors overlap, as when mirrored, the first match in the list wins.
  for (const ScreenRect& m : *monitors) {
    if (rect_contains(m, point)) return m;
  }
  return std::nullopt;
}

} // namespace pivra
