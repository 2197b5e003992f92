// The screen read from a private X server, where a window of a known colour
// stands at a known place.

#include "app/drawing/x11_screen_capture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

// Paints a window of one colour through a connection of its own and reads it back through
// X11ScreenCapture, then tries rectangles at and beyond the root's edges.
TEST(X11ScreenCapture, ReadsTheRootByItsChannelMasksAndRefusesWhatReachesPastIt) {
  test::XServer& server = test::shared_x_server();
  xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  // Override-redirect: the window manager leaves it where it is, unframed.
  const std::uint32_t values[] = {0x123456, 1};
  // The value list follows the order of the mask's bits, background before override-redirect. The
  // window covers columns 10 to 39 and rows 20 to 59.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 20, 30, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, window);
  // Requests wait in a buffer until flushed; without this the window might never appear.
  xcb_flush(c);

  X11ScreenCapture capture;
  // Two pixels inside the window on each side, so each pixel read must have its colour.
  const ScreenRect inside{12, 22, 26, 36};
  // Tried repeatedly, because the server maps and paints the window in its own time and early
  // captures may still show the root.
  auto all_of_the_colour = [&] {
    auto picture = capture.capture(inside);
    if (!picture || picture->width != 26 || picture->height != 36) return false;
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4) {
      if (picture->pixels.substr(i, 4) != std::string("\x12\x34\x56\xff", 4)) return false;
    }
    return true;
  };
  EXPECT_TRUE(test::wait_until(all_of_the_colour)) << "red, green and blue in their places, opaque";

  // Ends at width - 10 + 11, one column past the root.
  const ScreenRect past_the_edge{static_cast<std::int32_t>(screen->width_in_pixels) - 10, 0, 11, 10};
  const ScreenRect left_of_the_root{-1, 0, 10, 10};
  for (const ScreenRect& rect : {past_the_edge, left_of_the_root, ScreenRect{0, 0, 0, 5}}) {
    auto refused = capture.capture(rect);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "couldn't read the screen");
  }
  // Ends exactly on both edges, which is still allowed.
  EXPECT_TRUE(capture.capture(ScreenRect{0, 0, screen->width_in_pixels, screen->height_in_pixels}))
      << "the whole root";
  xcb_disconnect(c);
}

} // namespace
} // namespace pivra
