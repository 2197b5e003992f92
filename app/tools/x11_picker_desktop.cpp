/*
 * Takes over the pointer and Escape on an X display, turns the raw X events into picker events and
 * reads single pixels' colours. take_input() must succeed before next_event() has grabbed input to
 * deliver, and it also records the monitors that pixel_at() checks points against. release_input()
 * undoes the grabs and also runs from the destructor and after a half-successful take. Without a
 * connection the methods return their empty result.
 */
#include "app/tools/x11_picker_desktop.h"

#include <poll.h>

#include <X11/keysym.h>

#include "app/platform/xcb_monitors.h"

namespace pivra {
namespace {

// The cursor font's crosshair and its mask.
constexpr std::uint16_t kCrosshairGlyph = 34;

constexpr std::uint16_t kAltMask = XCB_MOD_MASK_1;

// The glyph after the crosshair serves as its mask, giving a black cross with a white edge. The
// font can be closed at once because the server keeps what the cursor needs.
xcb_cursor_t crosshair_cursor(xcb_connection_t* c) {
  const xcb_font_t font = xcb_generate_id(c);
  xcb_open_font(c, font, 6, "cursor");
  const xcb_cursor_t cursor = xcb_generate_id(c);
  xcb_create_glyph_cursor(c, cursor, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  xcb_close_font(c, font);
  return cursor;
}

// The screen names its root visual by id alone; the colour masks are in the visual's record, found
// by walking every depth.
const xcb_visualtype_t* root_visual(const xcb_screen_t* screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    }
  }
  return nullptr;
}

// One channel of a true-colour pixel, scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask has no set bit, so the search for the lowest one below would never end.
  if (mask == 0) return 0;
  unsigned shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const std::uint32_t max = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  // Adding half of max rounds to nearest. With mask 0xF800 the shift is 11 and max is 31, so a
  // value of 16 gives (4080 + 15) / 31 = 132. An 8-bit channel comes out unchanged.
  return static_cast<std::uint8_t>((value * 255u + max / 2) / max);
}

// Storage size can exceed the depth: 24-bit pixels are commonly kept in 32 bits. A result of 0
// means the server lists no format for this depth.
std::uint8_t bits_per_pixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel;
  }
  return 0;
}

} // namespace

X11PickerDesktop::X11PickerDesktop() {
  Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open();
  if (!opened) return;
  x_ = std::move(*opened);
  symbols_ = xcb_key_symbols_alloc(x_->get());
  // If this second connection fails, grabs still work but pixel_at() finds no colour.
  if (Result<std::unique_ptr<XcbConnection>> second = XcbConnection::open()) pixels_ = std::move(*second);
}

X11PickerDesktop::~X11PickerDesktop() {
  // The grabs are given back while the connection is still open; `x_` closes after this body, when
  // the members are destroyed.
  release_input();
  if (symbols_) xcb_key_symbols_free(symbols_);
}

NativeWindowId X11PickerDesktop::top_level_of(NativeWindowId window) {
  if (!x_ || window == 0) return 0;
  auto current = static_cast<xcb_window_t>(window);
  // Each step up is a round trip to the server, and the limit of 64 bounds the climb. A window
  // that vanishes on the way yields no reply and so 0.
  for (int depth = 0; depth < 64; ++depth) {
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x_->get(), xcb_query_tree(x_->get(), current), nullptr));
    if (!tree) return 0;
    if (tree->parent == tree->root || tree->parent == XCB_NONE) return current;
    current = tree->parent;
  }
  return 0;
}

std::optional<ScreenPoint> X11PickerDesktop::pointer() {
  if (!x_) return std::nullopt;
  XcbReply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(x_->get(), xcb_query_pointer(x_->get(), x_->root()), nullptr));
  if (!reply) return std::nullopt;
  return ScreenPoint{reply->root_x, reply->root_y};
}

bool X11PickerDesktop::take_input() {
  if (!x_ || x_->broken()) return false;
  // If the monitors cannot be read the list is empty, and pixel_at() then refuses every point.
  monitors_ = read_monitors(*x_).value_or(std::vector<ScreenRect>{});
  cursor_ = crosshair_cursor(x_->get());
  const auto events = static_cast<std::uint16_t>(XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS |
                                                 XCB_EVENT_MASK_BUTTON_RELEASE);
  // The zero is owner_events: everything is reported relative to the root, so an event's `child`
  // names the top-level window under the pointer.
  XcbReply<xcb_grab_pointer_reply_t> grabbed(xcb_grab_pointer_reply(
      x_->get(),
      xcb_grab_pointer(x_->get(), 0, x_->root(), events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor_,
                       XCB_CURRENT_TIME),
      nullptr));
  // A refused grab also gets a reply, so the status decides.
  pointer_grabbed_ = grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
  escape_ = keycodes_of(symbols_, XK_Escape);
  const bool keys = !escape_.empty() && grab_keys_with_locks(*x_, symbols_, escape_, 0, key_grabs_);
  if (pointer_grabbed_ && keys) {
    // Window managers often bind Alt+Escape themselves; theirs then stays.
    std::vector<KeyGrab> with_alt;
    if (grab_keys_with_locks(*x_, symbols_, escape_, kAltMask, with_alt)) {
      key_grabs_.insert(key_grabs_.end(), with_alt.begin(), with_alt.end());
    } else {
      // Some of the lock variants may have been granted before one failed; those are returned, and
      // plain Escape still works.
      ungrab_keys(*x_, with_alt);
    }
    return true;
  }
  // One grab without the other is no use, so whichever was obtained is dropped.
  release_input();
  return false;
}

void X11PickerDesktop::release_input() {
  if (!x_) return;
  ungrab_keys(*x_, key_grabs_);
  if (pointer_grabbed_) xcb_ungrab_pointer(x_->get(), XCB_CURRENT_TIME);
  pointer_grabbed_ = false;
  if (cursor_ != XCB_NONE) xcb_free_cursor(x_->get(), cursor_);
  cursor_ = XCB_NONE;
  // These requests have no reply to wait for; unflushed, they could sit in the buffer while the
  // pointer stays held.
  xcb_flush(x_->get());
}

std::optional<PickerEvent> X11PickerDesktop::translate(const xcb_generic_event_t& event) const {
  using Kind = PickerEvent::Kind;
  // The top bit marks events sent by another client; masking it leaves the event type.
  switch (event.response_type & 0x7f) {
    case XCB_MOTION_NOTIFY: {
      const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
      return PickerEvent{Kind::motion, {motion.root_x, motion.root_y}, 0};
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      // Press and release events share one layout, so one cast serves both.
      const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
      const bool press = (event.response_type & 0x7f) == XCB_BUTTON_PRESS;
      if (button.detail != 1 && button.detail != 3) return std::nullopt;  // middle button, wheel
      const bool left = button.detail == 1;
      const Kind kind = press ? (left ? Kind::left_down : Kind::right_down) : (left ? Kind::left_up : Kind::right_up);
      return PickerEvent{kind, {button.root_x, button.root_y}, button.child};
    }
    case XCB_KEY_PRESS: {
      const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
      for (xcb_keycode_t code : escape_) {
        if (code == key.detail) return PickerEvent{Kind::escape, {key.root_x, key.root_y}, 0};
      }
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<PickerEvent> X11PickerDesktop::next_event(std::chrono::steady_clock::time_point deadline,
                                                         int cancel_fd) {
  if (!x_) return std::nullopt;
  for (;;) {
    // The queue is emptied before sleeping: events the library has already read no longer make the
    // socket readable, so poll would miss them.
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x_->get())}) {
      if (std::optional<PickerEvent> picked = translate(*event)) return picked;
    }
    // A dead socket would wake poll immediately each time and keep this loop spinning.
    if (x_->broken()) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // With a negative cancel_fd just the first entry is polled, and the second keeps its zero
    // revents. The extra millisecond makes up for the rounding down: with 5.7 ms left it waits 6,
    // not 5.
    pollfd ready[2] = {{x_->file_descriptor(), POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    ::poll(ready, cancel_fd < 0 ? 1 : 2, static_cast<int>(left.count()) + 1);
    if (ready[1].revents != 0) return std::nullopt;
  }
}

std::optional<Rgb> X11PickerDesktop::pixel_at(ScreenPoint point) {
  if (!pixels_) return std::nullopt;
  bool on_monitor = false;
  for (const ScreenRect& monitor : monitors_) on_monitor = on_monitor || rect_contains(monitor, point);
  if (!on_monitor) return std::nullopt;
  const xcb_visualtype_t* visual = root_visual(pixels_->screen());
  // True colour has fixed channel masks; a palette visual would need a colour-map lookup.
  if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return std::nullopt;
  XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      pixels_->get(),
      xcb_get_image(pixels_->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixels_->root(), static_cast<std::int16_t>(point.x),
                    static_cast<std::int16_t>(point.y), 1, 1, ~0u),
      nullptr));
  if (!image) return std::nullopt;
  const xcb_setup_t* setup = xcb_get_setup(pixels_->get());
  const unsigned bytes = bits_per_pixel(setup, image->depth) / 8;
  const int length = xcb_get_image_data_length(image.get());
  // More than four bytes would not fit the 32-bit pixel, and a short reply must not be read past
  // its end.
  if (bytes == 0 || bytes > 4 || length < static_cast<int>(bytes)) return std::nullopt;
  const std::uint8_t* data = xcb_get_image_data(image.get());
  std::uint32_t pixel = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    // Bytes are gathered from the least significant up. Red in four LSB-first bytes is 00 00 FF
    // 00, so i = 2 puts FF at bit 16; in MSB-first order the index runs backwards.
    const unsigned at = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST ? i : bytes - 1 - i;
    pixel |= std::uint32_t{data[at]} << (8 * i);
  }
  return Rgb{channel(pixel, visual->red_mask), channel(pixel, visual->green_mask), channel(pixel, visual->blue_mask)};
}

} // namespace pivra
