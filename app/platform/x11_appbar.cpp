/*
 * Reserves a strip at the top of the X screen through a dock window whose strut properties the
 * window manager reads. X11AppbarDesktop makes the window, and removes its strut or looks it up by
 * id through the calling thread's connection. On the window itself, position() sets or clears the
 * strut, and next_message() blocks until post() wakes it through an eventfd. strut_for() does the
 * geometry alone and needs no server.
 */
#include "app/platform/x11_appbar.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <limits>

#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

#include "app/platform/appbar_guard_process.h"
#include "app/platform/xcb_monitors.h"

namespace pivra {
namespace {

constexpr std::string_view kTitle = "Pivra app bar";
// WM_CLASS: the instance name and the class name, each ending in NUL.
constexpr std::string_view kWindowClass{"pivra\0PivraAppBar\0", 18};

// Ids that do not fit xcb_window_t are refused, so that the later casts cannot cut one down to
// another window's id; 0 is X's None.
bool is_x_window(AppbarWindowId window) {
  return window != 0 && window <= std::numeric_limits<xcb_window_t>::max();
}

// Format 32 makes the length a count of items, not bytes. The request is unchecked, so an error
// comes back later among the events.
void set_items(XcbConnection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
               const std::vector<std::uint32_t>& items) {
  xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, property, type, 32,
                      static_cast<std::uint32_t>(items.size()), items.data());
}

void set_text(XcbConnection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view text) {
  xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, property, type, 8,
                      static_cast<std::uint32_t>(text.size()), text.data());
}

class X11AppbarWindow : public AppbarWindow {
 public:
  // The window has a connection of its own, which holds it as long as the
  // window object lives: the thread's connection may be replaced.
  static std::unique_ptr<X11AppbarWindow> create() {
    Result<std::unique_ptr<XcbConnection>> x = XcbConnection::open();
    if (!x) return nullptr;
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return nullptr;
    std::unique_ptr<X11AppbarWindow> window(new X11AppbarWindow(std::move(*x), wake));
    // When this fails, the unique_ptr destroys the half-made window, which closes the eventfd.
    if (!window->make()) return nullptr;
    return window;
  }

  ~X11AppbarWindow() override { ::close(wake_); }

  AppbarWindowId id() const override { return window_; }

  // Nothing to ask on X11: a window manager that comes later reads the strut.
  bool claim() override { return !x_.broken(); }

  void position(const StripRect& strip) override {
    xcb_ewmh_connection_t* ewmh = x_.ewmh();
    // When the monitors cannot be read the list is empty, and nothing counts as being above the
    // strip.
    auto strut = strut_for(strip, read_monitors(x_).value_or(std::vector<ScreenRect>{}));
    if (strut) {
      set_items(x_, window_, ewmh->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, {strut->begin(), strut->end()});
      // The older property has just the four widths, so only the top one, at index 2, is carried
      // over.
      set_items(x_, window_, ewmh->_NET_WM_STRUT, XCB_ATOM_CARDINAL, {0, 0, (*strut)[2], 0});
    } else {
      // A strip may move from a place with a strut to one without; the old values would go on
      // reserving space.
      xcb_delete_property(x_.get(), window_, ewmh->_NET_WM_STRUT_PARTIAL);
      xcb_delete_property(x_.get(), window_, ewmh->_NET_WM_STRUT);
    }
    // Only the position follows the strip. The window stays 1x1, as the reserved size is in the
    // strut.
    const std::uint32_t place[] = {static_cast<std::uint32_t>(strip.left), static_cast<std::uint32_t>(strip.top)};
    xcb_configure_window(x_.get(), window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(x_.get());
  }

  Message next_message() override {
    for (;;) {
      xcb_flush(x_.get());
      // A broken connection is left out, since its descriptor would report ready at once each time
      // and the loop would spin. Posted messages still get through.
      pollfd fds[2] = {{wake_, POLLIN, 0}, {x_.broken() ? -1 : x_.file_descriptor(), POLLIN, 0}};
      int count = fds[1].fd >= 0 ? 2 : 1;
      if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
        if (errno == EINTR) continue;
        return Message::close;
      }
      // Nothing is asked for, but what the server sends must not pile up.
      if (count == 2 && fds[1].revents != 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_.get())) std::free(event);
      }
      if (fds[0].revents & POLLIN) {
        std::uint64_t posted = 0;
        // Reading resets the eventfd's counter, so posts that came before merge into one message.
        // After an update and a close the counter is 2, one read clears it, and closing_ makes the
        // answer close.
        if (::read(wake_, &posted, sizeof posted) < 0) continue;
        return closing_.load() ? Message::close : Message::update;
      }
    }
  }

  void post(Message message) override {
    // Set before the write, so that the thread woken by it already sees the flag.
    if (message == Message::close) closing_.store(true);
    std::uint64_t one = 1;
    // The write can fail when the counter is full, but then the eventfd is readable and the reader
    // wakes anyway.
    ssize_t written = ::write(wake_, &one, sizeof one);
    static_cast<void>(written);
  }

  void destroy() override {
    xcb_destroy_window(x_.get(), window_);
    xcb_flush(x_.get());
  }

 private:
  X11AppbarWindow(std::unique_ptr<XcbConnection> connection, int wake)
      : connection_(std::move(connection)), x_(*connection_), wake_(wake) {}

  bool make() {
    xcb_connection_t* c = x_.get();
    xcb_ewmh_connection_t* ewmh = x_.ewmh();
    window_ = xcb_generate_id(c);
    const std::uint32_t background[] = {x_.screen()->black_pixel};
    // Checked, so that a refusal is known before anything is set on the window. It is not
    // override-redirect, so the window manager handles it.
    if (request_error(x_, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window_, x_.root(), 0, 0, 1, 1, 0,
                                                    XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen()->root_visual,
                                                    XCB_CW_BACK_PIXEL, background))) {
      return false;
    }
    // The properties and hints come before the map request, because window managers read them when
    // a window is mapped.
    set_items(x_, window_, ewmh->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, {ewmh->_NET_WM_WINDOW_TYPE_DOCK});
    // All bits set is the EWMH value for a window on all desktops.
    set_items(x_, window_, ewmh->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
    set_items(x_, window_, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM,
              {ewmh->_NET_WM_STATE_STICKY, ewmh->_NET_WM_STATE_SKIP_TASKBAR, ewmh->_NET_WM_STATE_SKIP_PAGER});
    set_items(x_, window_, ewmh->_NET_WM_PID, XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(::getpid())});
    set_text(x_, window_, ewmh->_NET_WM_NAME, ewmh->UTF8_STRING, kTitle);
    set_text(x_, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, kTitle);
    // The view has an explicit length of 18, 6 and 12 bytes with their NULs; one made from the
    // bare literal would end at the first NUL.
    set_text(x_, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kWindowClass);

    xcb_icccm_wm_hints_t hints{};
    // Input 0 tells the window manager that this window wants no keyboard focus.
    xcb_icccm_wm_hints_set_input(&hints, 0);
    xcb_icccm_set_wm_hints(c, window_, &hints);
    xcb_size_hints_t size{};
    xcb_icccm_size_hints_set_position(&size, 1, 0, 0);
    // Equal minimum and maximum sizes ask the window manager to keep it at 1x1.
    xcb_icccm_size_hints_set_min_size(&size, 1, 1);
    xcb_icccm_size_hints_set_max_size(&size, 1, 1);
    xcb_icccm_set_wm_normal_hints(c, window_, &size);

    // No input at all: clicks on the pixel reach whatever is beneath.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape && shape->present) {
      xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 0,
                           nullptr);
    }
    return !request_error(x_, xcb_map_window_checked(c, window_));
  }

  // Declared before x_, which refers to it: members are initialised in this order.
  std::unique_ptr<XcbConnection> connection_;
  XcbConnection& x_;
  int wake_ = -1;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  // Set by post() and not cleared, so an update posted after a close is answered with close too.
  std::atomic<bool> closing_{false};
};

} // namespace

std::optional<std::array<std::uint32_t, 12>> strut_for(const StripRect& strip,
                                                        const std::vector<ScreenRect>& monitors) {
  // A strip that ends at or above the screen's top edge, or that has no columns, reserves nothing.
  if (strip.bottom <= 0 || strip.right <= strip.left) return std::nullopt;
  for (const ScreenRect& m : monitors) {
    // 64 bits keep the sum from overflowing. Right edges are exclusive: a monitor starting at 1920
    // shares no column with a strip ending there. One from 1000 to 2920 does, and with its top at
    // 0 it rules out a strut for a strip whose top is 1080.
    std::int64_t right = std::int64_t{m.x} + m.width;
    bool shares_columns = m.x < strip.right && right > strip.left;
    if (shares_columns && m.y < strip.top) return std::nullopt;
  }
  std::uint32_t left = static_cast<std::uint32_t>(std::max(0, strip.left));
  std::uint32_t last = static_cast<std::uint32_t>(strip.right - 1);
  // The top width is the strip's bottom, not its height: a strip from 360 to 418 gives 418. The
  // span's end is inclusive, so columns from 1920 up to 4480 become 1920 and 4479.
  return std::array<std::uint32_t, 12>{0, 0, static_cast<std::uint32_t>(strip.bottom), 0, 0, 0, 0, 0, left, last, 0, 0};
}

std::unique_ptr<AppbarWindow> X11AppbarDesktop::create_window() { return X11AppbarWindow::create(); }

void X11AppbarDesktop::remove(AppbarWindowId window) {
  XcbConnection* x = thread_xcb_connection();
  if (!x || !is_x_window(window)) return;
  const auto id = static_cast<xcb_window_t>(window);
  // The server handles one connection's requests in order, so waiting for the second deletion
  // covers this one.
  xcb_delete_property(x->get(), id, x->ewmh()->_NET_WM_STRUT_PARTIAL);
  // Checked, so that the removal has reached the server before this returns
  // (a fatal error ends the process right after).
  request_error(*x, xcb_delete_property_checked(x->get(), id, x->ewmh()->_NET_WM_STRUT));
}

bool X11AppbarDesktop::window_exists(AppbarWindowId window) {
  XcbConnection* x = thread_xcb_connection();
  // The qualified name picks the free function; without it the lookup would find this member.
  return x && is_x_window(window) && pivra::window_exists(*x, static_cast<xcb_window_t>(window));
}

std::optional<int> X11AppbarDesktop::start_guard(AppbarWindowId window) { return start_guard_process(window); }

void X11AppbarDesktop::stop_guard(int guard) { stop_guard_process(guard); }

} // namespace pivra
