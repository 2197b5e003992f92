#include "app/drawing/x11_screen_capture.h"

#include "app/platform/xcb_connection.h"
#include "app/snip/x11_screen_image.h"

namespace pivra {

Result<PixelBuffer> X11ScreenCapture::capture(const ScreenRect& rect) {
  const Error unreadable{std::string(kScreenUnreadable)};
  auto x = XcbConnection::open();
  if (!x) return unreadable;
  const xcb_screen_t* screen = (*x)->screen();
  // A rectangle reaching past the root is refused before the server is
  // asked: the copy must be the overlay's size, never a clamped part of it.
  if (rect.width == 0 || rect.height == 0 || rect.x < 0 || rect.y < 0 ||
      std::int64_t{rect.x} + rect.width > screen->width_in_pixels ||
      std::int64_t{rect.y} + rect.height > screen->height_in_pixels) {
    return unreadable;
  }
  Result<PixelBuffer> picture = read_screen_rectangle(
      **x, RootRect{rect.x, rect.y, static_cast<std::int32_t>(rect.width), static_cast<std::int32_t>(rect.height)});
  if (!picture) return unreadable;
  return picture;
}

} // namespace pivra
