/*
 * Waits for the desktop changes that matter to the island watcher, by reading X events and the
 * application's bell. open() selects the events on one connection and keeps a second for pointer
 * queries. wait_for_change() blocks in poll() and sleep_tick() sleeps a fixed time, but both judge
 * what came through take_changes(), which hands each event to counts(). A change of the active
 * window updates active_, against which later state changes are compared.
 */
#include "app/platform/x11_change_waiter.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include "app/shell/island_watcher_bell.h"

namespace pivra {
namespace {

// The first event number of RandR once its changes are selected; 0 without.
std::uint8_t select_monitor_changes(XcbConnection& x) {
  // The answer belongs to the connection's cache and must not be freed, unlike the version reply
  // below.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x.get(), &xcb_randr_id);
  if (randr == nullptr || !randr->present) return 0;
  XcbReply<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(x.get(), xcb_randr_query_version(x.get(), 1, 2), nullptr));
  if (!version) return 0;
  std::uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE;
  // CRTC and output events exist from RandR 1.2 on; a server with 1.1 is asked for screen changes
  // only.
  if (version->major_version > 1 || version->minor_version >= 2) {
    mask |= XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
  }
  // 0 can stand for failure because the codes of extension events start at 64.
  if (request_error(x, xcb_randr_select_input_checked(x.get(), x.root(), mask))) return 0;
  return randr->first_event;
}

} // namespace

std::unique_ptr<X11ChangeWaiter> X11ChangeWaiter::open(const std::string& display) {
  if (island_watcher_bell_fd() < 0) return nullptr;
  Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open(display);
  if (!opened) return nullptr;
  Result<std::unique_ptr<XcbConnection>> checks = XcbConnection::open(display);
  if (!checks) return nullptr;
  XcbConnection& x = **opened;
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(x.get(), &xcb_input_id);
  if (xinput == nullptr || !xinput->present || !select_raw_input(x, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION)) {
    return nullptr;
  }
  const std::uint32_t root_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  if (request_error(x, xcb_change_window_attributes_checked(x.get(), x.root(), XCB_CW_EVENT_MASK, &root_mask))) {
    return nullptr;
  }
  // A result of 0 does not stop the waiter from opening; it then goes without monitor changes.
  const std::uint8_t randr_first_event = select_monitor_changes(x);
  std::unique_ptr<X11ChangeWaiter> waiter(
      new X11ChangeWaiter(std::move(*opened), std::move(*checks), xinput->major_opcode, randr_first_event));
  // Done after the root's events are selected, so that a switch of windows in between is queued as
  // an event, not missed.
  waiter->follow_active_window();
  return waiter;
}

X11ChangeWaiter::X11ChangeWaiter(std::unique_ptr<XcbConnection> x, std::unique_ptr<XcbConnection> checks,
                                 std::uint8_t xinput_opcode, std::uint8_t randr_first_event)
    : x_(std::move(x)),
      checks_(std::move(checks)),
      xinput_opcode_(xinput_opcode),
      randr_first_event_(randr_first_event) {}

X11ChangeWaiter::~X11ChangeWaiter() {
  if (asked_) xcb_discard_reply(checks_->get(), asked_->sequence);
}

// The events pile up meanwhile (raw motion comes at the pointer's own rate);
// they are read once per tick.
bool X11ChangeWaiter::sleep_tick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kWatchTickMs));
  return take_changes();
}

bool X11ChangeWaiter::wait_for_change() {
  // Where the pointer was as the wait began: known at the first check.
  if (asked_) xcb_discard_reply(checks_->get(), asked_->sequence);
  asked_ = xcb_query_pointer(checks_->get(), checks_->root());
  xcb_flush(checks_->get());
  bool known = false;
  PointerAt seen;
  for (;;) {
    // Comes before each poll, since events that xcb has already moved into its own queue no longer
    // make the descriptor readable.
    if (take_changes()) return true;
    if (x_->broken()) return false;
    pollfd fds[2] = {{x_->file_descriptor(), POLLIN, 0}, {island_watcher_bell_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, kPointerCheckMs);
    if (ready < 0 && errno != EINTR) return false;
    // Only a timeout, 0, leads to the pointer check. Anything else, a signal included, goes back
    // to reading and starts a full wait again.
    if (ready != 0) continue;
    // Each answer tells where the pointer was at the ask before. With a warp 1 s into a quiet
    // wait, the check at 2 s reads the position from 0 s, and the one at 4 s reads that from 2 s,
    // which differs and ends the wait.
    const auto now = take_pointer();
    if (known && now != seen) return true;
    seen = now;
    known = true;
  }
}

X11ChangeWaiter::PointerAt X11ChangeWaiter::take_pointer() {
  xcb_connection_t* c = checks_->get();
  PointerAt at;
  if (asked_) {
    // Reads what came meanwhile without blocking; only an answer still on
    // its way is waited for.
    while (xcb_generic_event_t* stray = xcb_poll_for_event(c)) std::free(stray);
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    // The poll also returns 1 when the answer is an error; the reply is then null and the result
    // keeps answered false.
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_poll_for_reply(c, asked_->sequence, &answer, &error) != 0
            ? static_cast<xcb_query_pointer_reply_t*>(answer)
            : xcb_query_pointer_reply(c, *asked_, &error));
    std::free(error);
    if (reply) at = PointerAt{true, reply->root_x, reply->root_y};
  }
  // The old cookie is used up, so asked_ gets a fresh one for the next check or discard.
  asked_ = xcb_query_pointer(c, checks_->root());
  xcb_flush(c);
  return at;
}

bool X11ChangeWaiter::take_changes() {
  // The loop goes on after an event that counts, so that motion already queued does not end the
  // next wait as well.
  bool changed = take_island_watcher_ring();
  // Following the active window asks the server; events that come in
  // meanwhile are queued and read by this same loop.
  while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
    XcbReply<xcb_generic_event_t> held(event);
    if (counts(*event)) changed = true;
  }
  xcb_flush(x_->get());
  return changed;
}

bool X11ChangeWaiter::counts(const xcb_generic_event_t& event) {
  // The top bit marks an event sent by a client; without it both kinds compare alike.
  const std::uint8_t type = event.response_type & 0x7f;
  if (type == XCB_GE_GENERIC) {
    // open() asks XInput for raw motion alone, so the extension's opcode is enough to tell.
    return reinterpret_cast<const xcb_ge_generic_event_t&>(event).extension == xinput_opcode_;
  }
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    xcb_ewmh_connection_t* ewmh = x_->ewmh();
    if (notify.window == x_->root() && notify.atom == ewmh->_NET_ACTIVE_WINDOW) {
      follow_active_window();
      return true;
    }
    return notify.window == active_ && active_ != XCB_WINDOW_NONE && notify.atom == ewmh->_NET_WM_STATE;
  }
  // Errors come with type 0, and the screen change's offset is 0 too, so without the first test an
  // error would pass for a monitor change when RandR is missing. With a first event of 89, types
  // 89 and 90 count.
  return randr_first_event_ != 0 && (type == randr_first_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                     type == randr_first_event_ + XCB_RANDR_NOTIFY);
}

// The result is kept both for counts() and as the window to stop listening to at the next switch.
void X11ChangeWaiter::follow_active_window() { active_ = follow_active_window_properties(*x_, active_); }

} // namespace pivra
