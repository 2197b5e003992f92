// pivra_test_x_client: a small X client that tests start as "another
// program". It runs until its standard input closes (or says "quit").
//
//   --window TITLE   opens a mapped window with that title (_NET_WM_NAME and
//                    WM_NAME) and _NET_WM_PID
//   --no-pid         leaves _NET_WM_PID out
//   --latin1-title   sets only WM_NAME, as a STRING in Latin-1
//   --grab KEYSYM MODS  grabs the key (keysym number, modifier mask) on the
//                    root window with and without Lock and Mod2
//   --background PIXEL  the window's background pixel (0xff0000 is red on a
//                    24-bit display); white without it
//   --report-buttons prints "press N" and "release N" for the pointer
//                    buttons pressed and released in the window
//   --grab-pointer   holds an active grab of the pointer on the root window
//   --clipboard-silent  owns the CLIPBOARD and never answers a request for it
//   --clipboard-trickle  owns the CLIPBOARD, offers UTF8_STRING and sends it
//                    in INCR pieces of 16 bytes, 0.8 s apart, without end (as
//                    a slow remote-desktop clipboard bridge does)
//
// It prints one line when ready: "window <id>", "grabbed", "grab failed
// <code>" or "clipboard owned".

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

struct WindowLook {
  uint32_t background;
  bool report_buttons;
};

int open_window(xcb_connection_t* c, xcb_screen_t* screen, const std::string& title, bool with_pid, bool latin1,
                WindowLook look) {
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {look.background,
                             look.report_buttons ? uint32_t{XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE}
                                                 : uint32_t{0}};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 320, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const auto length = static_cast<uint32_t>(title.size());
  if (latin1) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length, title.data());
  } else {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_NAME"), intern(c, "UTF8_STRING"), 8,
                        length, title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "wrong");
  }
  if (with_pid) {
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  xcb_map_window(c, window);
  xcb_flush(c);
  std::printf("window %u\n", window);
  return 0;
}

int grab(xcb_connection_t* c, xcb_screen_t* screen, xcb_keysym_t keysym, uint16_t modifiers) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
  if (!codes || codes[0] == XCB_NO_SYMBOL) {
    std::printf("grab failed no key\n");
    return 1;
  }
  for (uint16_t extra : {uint16_t{0}, uint16_t{XCB_MOD_MASK_LOCK}, uint16_t{XCB_MOD_MASK_2},
                         uint16_t{XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}}) {
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, screen->root, static_cast<uint16_t>(modifiers | extra), codes[0],
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
      std::printf("grab failed %d\n", error->error_code);
      return 1;
    }
  }
  std::free(codes);
  std::printf("grabbed\n");
  return 0;
}

int grab_pointer(xcb_connection_t* c, xcb_screen_t* screen) {
  xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
      c, xcb_grab_pointer(c, 0, screen->root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                          XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr);
  const int status = reply ? reply->status : -1;
  std::free(reply);
  if (status != XCB_GRAB_STATUS_SUCCESS) {
    std::printf("grab failed %d\n", status);
    return 1;
  }
  std::printf("grabbed\n");
  return 0;
}

// The CLIPBOARD as a slow or dead owner serves it.
struct ClipboardOwner {
  bool trickle = false;
  xcb_window_t window = XCB_NONE;
  xcb_atom_t clipboard = XCB_NONE, targets = XCB_NONE, utf8 = XCB_NONE, incr = XCB_NONE;
  // The one INCR transfer going on: the next piece goes at `next_piece`
  // once the reader has taken the last one.
  xcb_window_t requestor = XCB_NONE;
  xcb_atom_t property = XCB_NONE;
  bool piece_due = false;
  std::chrono::steady_clock::time_point next_piece{};
};

int own_clipboard(xcb_connection_t* c, xcb_screen_t* screen, ClipboardOwner& owner) {
  owner.window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, owner.window, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  owner.clipboard = intern(c, "CLIPBOARD");
  owner.targets = intern(c, "TARGETS");
  owner.utf8 = intern(c, "UTF8_STRING");
  owner.incr = intern(c, "INCR");
  xcb_set_selection_owner(c, owner.window, owner.clipboard, XCB_CURRENT_TIME);
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, owner.clipboard), nullptr);
  const bool owned = reply && reply->owner == owner.window;
  std::free(reply);
  std::printf(owned ? "clipboard owned\n" : "clipboard not owned\n");
  return owned ? 0 : 1;
}

void answer_request(xcb_connection_t* c, ClipboardOwner& owner, const xcb_selection_request_event_t& request) {
  if (!owner.trickle) return;
  const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
  bool answered = true;
  if (request.target == owner.targets) {
    const xcb_atom_t list[] = {owner.targets, owner.utf8};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, list);
  } else if (request.target == owner.utf8) {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t announced = 1 << 20;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, owner.incr, 32, 1, &announced);
    owner.requestor = request.requestor;
    owner.property = property;
    owner.piece_due = false;
  } else {
    answered = false;
  }
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = answered ? property : static_cast<xcb_atom_t>(XCB_NONE);
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  xcb_flush(c);
}

// The reader deleted the property: it wants the next piece.
void on_piece_taken(ClipboardOwner& owner, const xcb_property_notify_event_t& notice) {
  if (notice.window != owner.requestor || notice.atom != owner.property || notice.state != XCB_PROPERTY_DELETE) return;
  owner.next_piece = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  owner.piece_due = true;
}

void send_due_piece(xcb_connection_t* c, ClipboardOwner& owner) {
  if (!owner.piece_due || std::chrono::steady_clock::now() < owner.next_piece) return;
  owner.piece_due = false;
  const char piece[] = "https://example/";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner.requestor, owner.property, owner.utf8, 8, 16, piece);
  xcb_flush(c);
}

int poll_timeout_ms(const ClipboardOwner& owner) {
  if (!owner.piece_due) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(owner.next_piece -
                                                                          std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Reports button events of its window; everything else is dropped.
void report(const xcb_generic_event_t* event) {
  const uint8_t type = event->response_type & 0x7f;
  if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE) return;
  const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
  std::printf("%s %u\n", type == XCB_BUTTON_PRESS ? "press" : "release", button->detail);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::printf("no display\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  bool with_pid = true;
  bool latin1 = false;
  WindowLook look{screen->white_pixel, false};
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-pid") with_pid = false;
    if (args[i] == "--latin1-title") latin1 = true;
    if (args[i] == "--report-buttons") look.report_buttons = true;
    if (args[i] == "--background" && i + 1 < args.size()) {
      look.background = static_cast<uint32_t>(std::strtoul(args[i + 1].c_str(), nullptr, 0));
    }
  }
  int status = 2;
  ClipboardOwner owner;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--clipboard-silent" || args[i] == "--clipboard-trickle") {
      owner.trickle = args[i] == "--clipboard-trickle";
      status = own_clipboard(c, screen, owner);
    }
    if (args[i] == "--window" && i + 1 < args.size()) status = open_window(c, screen, args[i + 1], with_pid, latin1, look);
    if (args[i] == "--grab-pointer") status = grab_pointer(c, screen);
    if (args[i] == "--grab" && i + 2 < args.size()) {
      status = grab(c, screen, static_cast<xcb_keysym_t>(std::strtoul(args[i + 1].c_str(), nullptr, 0)),
                    static_cast<uint16_t>(std::strtoul(args[i + 2].c_str(), nullptr, 0)));
    }
  }
  std::fflush(stdout);
  // Serve the connection until standard input ends.
  char line[64];
  for (;;) {
    pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    const int polled = ::poll(fds, 2, poll_timeout_ms(owner));
    send_due_piece(c, owner);
    if (polled < 0) continue;
    if (fds[1].revents) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST && owner.window != XCB_NONE) {
          answer_request(c, owner, *reinterpret_cast<const xcb_selection_request_event_t*>(event));
        } else if (type == XCB_PROPERTY_NOTIFY) {
          on_piece_taken(owner, *reinterpret_cast<const xcb_property_notify_event_t*>(event));
        } else {
          report(event);
        }
        std::free(event);
      }
      if (xcb_connection_has_error(c)) break;
    }
    if (fds[0].revents) {
      const ssize_t n = ::read(0, line, sizeof line);
      if (n <= 0 || std::strncmp(line, "quit", 4) == 0) break;
    }
  }
  xcb_disconnect(c);
  return status;
}
