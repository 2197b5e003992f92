#pragma once
// X11 for worker threads: each thread talks to the X server over an XCB
// connection of its own, never through GDK's Xlib connection (Xlib's error
// handler is process-wide, and GDK owns it). XCB reports an error to the one
// request that caused it, so a window that vanishes between two requests is
// an answer ("BadWindow"), not a crash or a log line.
//
// The connection interns the EWMH atoms once; property reads are split into
// sending and taking the reply so that several can be in flight at once.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "core/base/result.h"

namespace pivra {

// Replies and events come from malloc.
struct XcbFree {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// The X error of one request: BadWindow (3) when its window is gone,
// BadAccess (10) when another client holds what it asked for, and so on.
struct XcbError {
  std::uint8_t code = 0;
};

class XcbConnection {
 public:
  // Connects to `display` (DISPLAY when empty) and interns the EWMH atoms.
  // An error when no X server answers there.
  static Result<std::unique_ptr<XcbConnection>> open(const std::string& display = {});

  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;
  ~XcbConnection();

  xcb_connection_t* get() const { return connection_; }
  xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  // Readable when events or replies wait; for poll beside other queues.
  int file_descriptor() const { return xcb_get_file_descriptor(connection_); }
  // True once the connection failed for good (the server went away).
  bool broken() const { return xcb_connection_has_error(connection_) != 0; }
  // The display it was opened for, as asked ("" for DISPLAY at that time).
  const std::string& display() const { return display_; }

  // Interns atoms that are not EWMH's, all in one round trip; XCB_ATOM_NONE
  // for a name the server refused.
  std::vector<xcb_atom_t> intern_atoms(const std::vector<std::string_view>& names);

 private:
  XcbConnection(xcb_connection_t* connection, xcb_screen_t* screen, std::string display);

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  xcb_ewmh_connection_t ewmh_{};
  std::string display_;
};

// This thread's own connection to DISPLAY: opened on first use, and opened
// again once it broke or DISPLAY changed. Null while no X server answers
// (asked again on the next call). It closes when the thread ends.
XcbConnection* thread_xcb_connection();

// Waits for a request sent with a *_checked function: its error, or nothing
// when the server carried it out.
std::optional<XcbError> request_error(XcbConnection& x, xcb_void_cookie_t cookie);

// A window property as the server holds it: its type, format (8, 16 or 32)
// and the bytes read, at most what was asked for.
struct XcbProperty {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;

  // The 32-bit items of a format-32 property (CARDINAL, WINDOW, ATOM).
  std::vector<std::uint32_t> items() const;
};

// A property request on its way; any number may be in flight before their
// replies are taken, each reply waited for once.
struct PendingProperty {
  xcb_get_property_cookie_t cookie;
};

// Asks for up to `max_bytes` of `property` of `window`, of any type.
PendingProperty ask_property(XcbConnection& x, xcb_window_t window, xcb_atom_t property, std::uint32_t max_bytes);
// The property; nothing when the window does not have it; the request's own
// error when the window is gone.
Result<std::optional<XcbProperty>, XcbError> take_property(XcbConnection& x, PendingProperty pending);

// The root window's _NET_ACTIVE_WINDOW: nothing when the window manager does
// not say or no window is active.
std::optional<xcb_window_t> read_active_window(XcbConnection& x);

// An ATOM list of a window (_NET_WM_STATE, _NET_WM_WINDOW_TYPE): empty when
// the window does not have it or is gone.
std::vector<xcb_atom_t> read_atom_list(XcbConnection& x, xcb_window_t window, xcb_atom_t property);

// Moves this connection's property-change selection from the window it was
// following (`before`, which may be gone) to the active window now, and
// returns that window: none when no window is active, the root stands in
// for one, or the selection failed.
xcb_window_t follow_active_window_properties(XcbConnection& x, xcb_window_t before);

// Selects XInput 2 raw events (XCB_INPUT_XI_EVENT_MASK_RAW_*) of every
// master device on the root, replacing what this connection selected there
// (0 selects none). False without XInput 2 or when the server refused.
bool select_raw_input(XcbConnection& x, std::uint32_t mask);

// Whether `window` names a window now.
bool window_exists(XcbConnection& x, xcb_window_t window);

// Window title text: UTF8_STRING as it stands (invalid bytes replaced),
// STRING read as Latin-1, other encodings with non-ASCII bytes replaced.
std::string property_text(const XcbProperty& property);

} // namespace pivra
