/*
 * Wraps an XCB connection and the property, atom and input requests built on it. Opening one picks
 * the screen and interns the EWMH atoms, which the readers below then use. Property reads come in
 * two steps, sending the request and later taking its reply, and the higher-level readers join
 * both and reduce errors to an empty answer. Threads that need no connection of their own choosing
 * share nothing: each gets a cached one that follows the DISPLAY variable.
 */
#include "app/platform/xcb_connection.h"

#include <xcb/xinput.h>

#include <cstring>

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {

Result<std::unique_ptr<XcbConnection>> XcbConnection::open(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  // xcb_connect returns a connection object even on failure, so the error has to be asked for and
  // the object still released.
  if (const int failure = xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    const std::string name = display.empty() ? std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                                             : display;
    if (name.empty()) return Error{"no X display (DISPLAY is not set)"};
    return Error{fmt::format("cannot connect to the X display {} (XCB error {})", name, failure)};
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The screen number comes from the display name: for ":0.1" it is 1, so the iterator moves one
  // step. Running out of screens leaves rem at 0, which is caught next.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return Error{"the X display has no such screen"};
  }
  // From here on the object owns the connection, so the error return below closes it through the
  // destructor.
  std::unique_ptr<XcbConnection> x(new XcbConnection(connection, screens.data, display));
  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &x->ewmh_);
  if (!cookies || !xcb_ewmh_init_atoms_replies(&x->ewmh_, cookies, nullptr)) {
    return Error{"the X display did not intern the window manager's atoms"};
  }
  return x;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, xcb_screen_t* screen, std::string display)
    : connection_(connection), screen_(screen), display_(std::move(display)) {}

XcbConnection::~XcbConnection() {
  // This frees only the EWMH tables; the connection itself still has to be closed separately.
  if (ewmh_.screens) xcb_ewmh_connection_wipe(&ewmh_);
  xcb_disconnect(connection_);
}

// All requests are sent before the first reply is read, so many names cost about one round trip.
// The result has the same order and length as the names, with XCB_ATOM_NONE where a request
// failed.
std::vector<xcb_atom_t> XcbConnection::intern_atoms(const std::vector<std::string_view>& names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  for (std::string_view name : names) {
    cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  }
  std::vector<xcb_atom_t> atoms;
  atoms.reserve(names.size());
  for (xcb_intern_atom_cookie_t cookie : cookies) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  return atoms;
}

// The pointer belongs to the calling thread's cache. A later call may replace the connection, so
// it should be fetched again for each use rather than stored.
XcbConnection* thread_xcb_connection() {
  thread_local std::unique_ptr<XcbConnection> connection;
  const char* wanted = std::getenv("DISPLAY");
  const std::string display = wanted ? wanted : "";
  // A connection lost or made for another DISPLAY value is dropped here. If reopening fails, the
  // cache stays empty and the next call tries again.
  if (connection && (connection->broken() || connection->display() != display)) connection.reset();
  if (!connection && !display.empty()) {
    Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open(display);
    if (opened) connection = std::move(*opened);
  }
  return connection.get();
}

// Waits until the server has dealt with the request. The cookie must come from a _checked call, as
// errors of unchecked ones arrive in the event queue instead.
std::optional<XcbError> request_error(XcbConnection& x, xcb_void_cookie_t cookie) {
  XcbReply<xcb_generic_error_t> error(xcb_request_check(x.get(), cookie));
  if (!error) return std::nullopt;
  return XcbError{error->error_code};
}

// Bytes beyond the last whole item are dropped: 10 bytes give 2 values. Copying avoids reading the
// byte buffer through a misaligned pointer.
std::vector<std::uint32_t> XcbProperty::items() const {
  if (format != 32) return {};
  std::vector<std::uint32_t> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

PendingProperty ask_property(XcbConnection& x, xcb_window_t window, xcb_atom_t property, std::uint32_t max_bytes) {
  // The protocol counts in 4-byte units, so the limit is rounded up: 4 bytes ask for 1 unit, 5 for
  // 2 and 1024 for 256.
  const std::uint32_t units = (max_bytes + 3) / 4;
  return {xcb_get_property(x.get(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units)};
}

// Tells three cases apart: an error when the request failed, an empty optional when the window
// lacks the property, and otherwise its value, cut at the size asked for.
Result<std::optional<XcbProperty>, XcbError> take_property(XcbConnection& x, PendingProperty pending) {
  xcb_generic_error_t* raw_error = nullptr;
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x.get(), pending.cookie, &raw_error));
  XcbReply<xcb_generic_error_t> error(raw_error);
  if (error) return XcbError{error->error_code};
  // A broken connection answers nothing at all; treat it as a lost window.
  if (!reply) return XcbError{XCB_WINDOW};
  if (reply->type == XCB_ATOM_NONE) return std::optional<XcbProperty>();
  XcbProperty property;
  property.type = reply->type;
  property.format = reply->format;
  const int length = xcb_get_property_value_length(reply.get());
  if (length > 0) {
    property.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          static_cast<std::size_t>(length));
  }
  return std::optional<XcbProperty>(std::move(property));
}

std::optional<xcb_window_t> read_active_window(XcbConnection& x) {
  auto answer = take_property(x, ask_property(x, x.root(), x.ewmh()->_NET_ACTIVE_WINDOW, 4));
  if (!answer || !*answer) return std::nullopt;
  const std::vector<std::uint32_t> items = (*answer)->items();
  if (items.empty() || items[0] == XCB_WINDOW_NONE) return std::nullopt;
  return items[0];
}

// Reads at most 256 atoms. A vanished window, a missing property and one of another type all look
// like an empty list.
std::vector<xcb_atom_t> read_atom_list(XcbConnection& x, xcb_window_t window, xcb_atom_t property) {
  auto answer = take_property(x, ask_property(x, window, property, 1024));
  if (!answer || !*answer || (*answer)->type != XCB_ATOM_ATOM) return {};
  return (*answer)->items();
}

// Moves the property-change subscription from the old active window to the new one. The caller
// passes the result back as `before` next time; an unchanged window is already subscribed and
// needs no request.
xcb_window_t follow_active_window_properties(XcbConnection& x, xcb_window_t before) {
  const xcb_window_t active = read_active_window(x).value_or(XCB_WINDOW_NONE);
  if (active == before) return active;
  const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
  const std::uint32_t property = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // The window before may be gone: its error comes as an event, to be dropped.
  if (before != XCB_WINDOW_NONE && before != x.root()) {
    xcb_change_window_attributes(x.get(), before, XCB_CW_EVENT_MASK, &none);
  }
  if (active == XCB_WINDOW_NONE || active == x.root()) return XCB_WINDOW_NONE;
  // Selected before this returns, so a change made after it is heard.
  if (request_error(x, xcb_change_window_attributes_checked(x.get(), active, XCB_CW_EVENT_MASK, &property))) {
    // The window vanished in between. Reporting none makes the next call try again with whatever
    // is active then.
    return XCB_WINDOW_NONE;
  }
  return active;
}

bool select_raw_input(XcbConnection& x, std::uint32_t mask) {
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(x.get(), &xcb_input_id);
  if (xinput == nullptr || !xinput->present) return false;
  // XInput 2 expects a client to announce its version before using the other requests.
  XcbReply<xcb_input_xi_query_version_reply_t> version(
      xcb_input_xi_query_version_reply(x.get(), xcb_input_xi_query_version(x.get(), 2, 2), nullptr));
  if (!version || version->major_version < 2) return false;
  // The request reads the mask words straight after the header, so both must lie together in
  // memory; the 1 is the number of 32-bit words that follow.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } selected{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
  return !request_error(x, xcb_input_xi_select_events_checked(x.get(), x.root(), 1, &selected.head));
}

bool window_exists(XcbConnection& x, xcb_window_t window) {
  if (window == XCB_WINDOW_NONE) return false;
  XcbReply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
  return reply != nullptr;
}

// STRING is Latin-1, where each byte is its own code point, so 0xE9 becomes a two-byte UTF-8
// sequence. Other 8-bit types are taken as UTF-8 and sanitized.
std::string property_text(const XcbProperty& property) {
  if (property.format != 8) return {};
  if (property.type == XCB_ATOM_STRING) {
    std::string text;
    text.reserve(property.bytes.size());
    // The unsigned type matters: as a signed char, bytes from 0x80 up would turn into negative
    // values.
    for (unsigned char byte : property.bytes) append_utf8(text, byte);
    return text;
  }
  return sanitize_utf8(property.bytes);
}

} // namespace pivra
