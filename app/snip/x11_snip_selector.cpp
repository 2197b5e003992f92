/*
 * Runs an interactive screen selection on a thread of its own and puts the chosen rectangle on the
 * clipboard as a PNG. open() starts the thread and waits until it has grabbed the pointer and
 * keyboard or given up. The thread then turns X events into an anchor, an outline and finally a
 * capture, and marks itself finished. The opener and the thread share a stop descriptor, a promise
 * for the start and an atomic flag for the end. A session is ended by signalling the descriptor
 * and joining, so at most one runs per selector.
 */
#include "app/snip/x11_snip_selector.h"

#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "app/clipboard/clipboard_targets.h"
#include "app/png/png_codec.h"
#include "app/snip/x11_screen_image.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

constexpr std::uint32_t kOutlineColour = 0x3B82F6;
constexpr std::int32_t kOutlineWidth = 2;
constexpr std::uint16_t kCrosshairGlyph = 34;  // in the standard cursor font
// With a sleep between tries but none after the last, start() gives up after about 49 * 20 = 980
// ms.
constexpr int kGrabTries = 50;                 // 20 ms apart: a press still held elsewhere ends first

// What the thread tells the opener once it holds the pointer and keyboard, or why it could not.
using OpenReport = std::promise<Status>;

class Overlay {
 public:
  Overlay(XcbConnection& x, std::shared_ptr<Clipboard> clipboard, int stop_fd)
      : x_(x), c_(x.get()), clipboard_(std::move(clipboard)), stop_fd_(stop_fd),
        symbols_(xcb_key_symbols_alloc(c_)) {}
  // The requests are only queued until the flush, which sends them before the connection goes.
  // take() may have ungrabbed already; the server ignores an ungrab from a client that holds
  // nothing.
  ~Overlay() {
    for (xcb_window_t window : outline_) xcb_destroy_window(c_, window);
    if (cursor_ != XCB_NONE) xcb_free_cursor(c_, cursor_);
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    xcb_key_symbols_free(symbols_);
  }

  Status start() {
    for (xcb_window_t& window : outline_) {
      window = xcb_generate_id(c_);
      // Values follow the order of their mask bits, back pixel before override-redirect. The
      // latter keeps a window manager from placing or framing the strips.
      const std::uint32_t values[] = {kOutlineColour, 1};
      xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, x_.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                        x_.screen()->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    }
    xcb_font_t font = xcb_generate_id(c_);
    xcb_open_font(c_, font, 6, "cursor");
    cursor_ = xcb_generate_id(c_);
    // In the cursor font the glyph after a shape is its mask, hence the + 1. The colours make a
    // black cross with a white edge.
    xcb_create_glyph_cursor(c_, cursor_, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF,
                            0xFFFF);
    xcb_close_font(c_, font);
    // Blocks the session thread without looking at the stop descriptor, which is enough because
    // open() is itself still waiting for the report.
    for (int attempt = 0;; ++attempt) {
      if (grab()) return {};
      if (attempt + 1 >= kGrabTries) return Error{"another program holds the pointer or the keyboard"};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Handles events until a rectangle was taken or the selector was closed.
  void run() {
    for (;;) {
      // Emptied before each wait: reading a reply can move events into XCB's own queue, and those
      // no longer make the descriptor readable, so poll could sleep on them.
      while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
        if (!handle(*event)) return;
      }
      if (x_.broken()) return;
      // The timeout is infinite, so a stop has to come through the second descriptor. After an
      // interrupted call revents are still zero and the loop goes round again.
      pollfd fds[2] = {{x_.file_descriptor(), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
    }
  }

 private:
  // Takes both grabs or neither. The pointer comes first and is given back if the keyboard is
  // refused, so another program is not left without a pointer between tries.
  bool grab() {
    XcbReply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c_,
        xcb_grab_pointer(c_, 0, x_.root(),
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor_, XCB_CURRENT_TIME),
        nullptr));
    if (!pointer || pointer->status != XCB_GRAB_STATUS_SUCCESS) return false;
    XcbReply<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 0, x_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS) return true;
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    return false;
  }

  // False once the selector is done.
  bool handle(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client. X errors arrive here with type 0 and
    // fall through to the default, so they do not end the session.
    switch (event.response_type & 0x7F) {
      case XCB_KEY_PRESS: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        return xcb_key_symbols_get_keysym(symbols_, key.detail, 0) != XK_Escape;
      }
      case XCB_BUTTON_PRESS: {
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (press.detail == XCB_BUTTON_INDEX_3) return false;
        if (press.detail == XCB_BUTTON_INDEX_1) {
          anchor_x_ = press.root_x;
          anchor_y_ = press.root_y;
          dragging_ = true;
        }
        return true;
      }
      case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        if (dragging_) show_outline(rect_to(motion.root_x, motion.root_y));
        return true;
      }
      case XCB_BUTTON_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
        // Only a release that ends a drag begun here counts; one whose press came before the grab
        // has no anchor to measure from.
        if (release.detail != XCB_BUTTON_INDEX_1 || !dragging_) return true;
        dragging_ = false;
        const RootRect rect = rect_to(release.root_x, release.root_y);
        hide_outline();
        if (rect.width == 0 || rect.height == 0) return true;  // a bare click: keep waiting
        take(rect);
        return false;
      }
      default: return true;
    }
  }

  // Works for a drag in any direction. From (420, 330) to (300, 260) it gives x 300, y 260, width
  // 120, height 70, so column 420 and row 330 are left out.
  RootRect rect_to(std::int32_t x, std::int32_t y) const {
    return {std::min(anchor_x_, x), std::min(anchor_y_, y), std::abs(x - anchor_x_), std::abs(y - anchor_y_)};
  }

  void show_outline(const RootRect& r) {
    if (r.width == 0 || r.height == 0) {
      hide_outline();
      return;
    }
    const std::int32_t w = kOutlineWidth;
    // Top, bottom, left, right, each lying outside the rectangle. For {100, 50, 40, 30} and a
    // width of 2 they are {98, 48, 44, 2}, {98, 80, 44, 2}, {98, 50, 2, 30} and {140, 50, 2, 30};
    // the long sides cover the corners.
    const RootRect sides[4] = {{r.x - w, r.y - w, r.width + 2 * w, w},
                                 {r.x - w, r.y + r.height, r.width + 2 * w, w},
                                 {r.x - w, r.y, w, r.height},
                                 {r.x + r.width, r.y, w, r.height}};
    for (int i = 0; i < 4; ++i) {
      // Negative positions go through the cast unharmed, since the server reads the low 16 bits as
      // signed: -2 stays -2. The order is again that of the mask bits.
      const std::uint32_t values[] = {static_cast<std::uint32_t>(sides[i].x), static_cast<std::uint32_t>(sides[i].y),
                                      static_cast<std::uint32_t>(sides[i].width),
                                      static_cast<std::uint32_t>(sides[i].height), XCB_STACK_MODE_ABOVE};
      xcb_configure_window(c_, outline_[i],
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                               XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                           values);
      xcb_map_window(c_, outline_[i]);
    }
    xcb_flush(c_);
  }

  void hide_outline() {
    for (xcb_window_t window : outline_) xcb_unmap_window(c_, window);
    // A round trip: the server has taken the outline off the screen before the read.
    XcbReply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  // Gives the input back before the read and the encoding, so the desktop is usable meanwhile. A
  // failure is only printed: the session ends the same way, and is_open() does not tell the two
  // apart.
  void take(const RootRect& rect) {
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    Result<PixelBuffer> picture = read_screen_rectangle(x_, rect);
    if (!picture) {
      fmt::print(stderr, fmt::runtime(kSnipTakenFailedLine), picture.error().message);
      return;
    }
    std::optional<std::string> png = encode_png(*picture);
    if (!png) {
      fmt::print(stderr, fmt::runtime(kSnipTakenFailedLine), "the picture could not be encoded");
      return;
    }
    Status offered = clipboard_->offer({{std::string(kPngTarget), std::move(*png)}});
    if (!offered) fmt::print(stderr, fmt::runtime(kSnipTakenFailedLine), offered.error().message);
  }

  XcbConnection& x_;
  xcb_connection_t* c_;
  std::shared_ptr<Clipboard> clipboard_;
  int stop_fd_;
  xcb_key_symbols_t* symbols_;
  xcb_window_t outline_[4] = {XCB_NONE, XCB_NONE, XCB_NONE, XCB_NONE};
  xcb_cursor_t cursor_ = XCB_NONE;
  bool dragging_ = false;
  std::int32_t anchor_x_ = 0;
  std::int32_t anchor_y_ = 0;
};

void run_session(const std::shared_ptr<Clipboard>& clipboard, int stop_fd, OpenReport& report,
                 std::atomic<bool>& finished) {
  set_thread_name("pivra-snip");
  Result<std::unique_ptr<XcbConnection>> x = XcbConnection::open();
  if (!x) {
    finished = true;
    report.set_value(Error{"the screen cannot be reached: " + x.error().message});
    return;
  }
  {
    // The inner scope destroys the overlay, and with it the grabs and windows, while the
    // connection is still open and before finished is set.
    Overlay overlay(**x, clipboard, stop_fd);
    Status started = overlay.start();
    if (!started) {
      finished = true;
      report.set_value(started);
      return;
    }
    // Lets open() return. It must come before run(), which may wait for the person for as long as
    // they like.
    report.set_value(Status{});
    overlay.run();
  }
  finished = true;
}

} // namespace

// One opening. The thread holds a pointer to finished and uses stop_fd, so both have to outlive
// it; the destructor sees to that by joining first.
struct X11SnipSelector::Session {
  std::uint64_t number = 0;
  int stop_fd = -1;
  std::atomic<bool> finished{false};
  std::thread thread;

  ~Session() {
    if (stop_fd >= 0) {
      // The counter is not read back, so the descriptor stays readable and a stop written before
      // the thread reaches poll is still seen.
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t written = ::write(stop_fd, &one, sizeof one);
    }
    if (thread.joinable()) thread.join();
    // Closed only after the join, or the thread could poll a number already reused for another
    // file.
    if (stop_fd >= 0) ::close(stop_fd);
  }
};

X11SnipSelector::X11SnipSelector(std::shared_ptr<Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}

X11SnipSelector::~X11SnipSelector() {
  std::lock_guard lock(lock_);
  stop_locked();
}

// Waits for the thread to end. Callers hold lock_, which the session thread does not take, so the
// join cannot wait on its own caller.
void X11SnipSelector::stop_locked() { current_.reset(); }

Result<std::uint64_t> X11SnipSelector::open() {
  std::lock_guard lock(lock_);
  // The old session must release its grabs before the new one asks for them. If the new one then
  // fails, no session is left open.
  stop_locked();
  auto session = std::make_unique<Session>();
  // Counted even when the start fails, so a number is not handed out twice and an old one cannot
  // match a later session.
  session->number = ++openings_;
  session->stop_fd = ::eventfd(0, EFD_CLOEXEC);
  if (session->stop_fd < 0) return Error{"the snip selector could not be started"};
  auto report = std::make_shared<OpenReport>();
  std::future<Status> opened = report->get_future();
  try {
    session->thread = std::thread([clipboard = clipboard_, fd = session->stop_fd, report,
                                   finished = &session->finished] { run_session(clipboard, fd, *report, *finished); });
  } catch (const std::system_error&) {
    return Error{"the snip selector could not be started"};
  }
  // Holds lock_ until the grabs succeed or the tries run out, so is_open() and close() wait as
  // well. On failure the local session joins its thread as it goes.
  Status status = opened.get();
  if (!status) return status.take_error();
  current_ = std::move(session);
  return current_->number;
}

bool X11SnipSelector::is_open(std::uint64_t opening) {
  std::lock_guard lock(lock_);
  return current_ && current_->number == opening && !current_->finished;
}

void X11SnipSelector::close(std::uint64_t opening) {
  std::lock_guard lock(lock_);
  if (current_ && current_->number == opening) stop_locked();
}

} // namespace pivra
