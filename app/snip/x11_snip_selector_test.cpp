/*
 * Drives the selector with real input on a shared X server whose root window shows a picture that
 * encodes each pixel's position. A snip can therefore be compared byte for byte with the same cut
 * of the source picture, and a shift by one pixel would show. Desktop sets up the display and
 * clipboard and sends the mouse and key input. The tests cover a completed drag, the ways to close
 * without a snip, and reads that cross the screen edge.
 */
#include "app/snip/x11_snip_selector.h"

#include <gtest/gtest.h>

#include "app/clipboard/x11_clipboard.h"
#include "app/png/png_codec.h"
#include "app/snip/x11_screen_image.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// A picture whose every pixel tells where it is: red = x mod 256, green =
// y mod 256, blue = x div 256 + 16 × (y div 256).
PixelBuffer position_picture() {
  PixelBuffer picture{kWidth, kHeight, std::string(std::size_t{kWidth} * kHeight * 4, '\0')};
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      char* p = &picture.pixels[(std::size_t{y} * kWidth + x) * 4];
      p[0] = static_cast<char>(x % 256);
      p[1] = static_cast<char>(y % 256);
      p[2] = static_cast<char>(x / 256 + 16 * (y / 256));
      p[3] = static_cast<char>(0xFF);
    }
  }
  return picture;
}

// The rectangle must lie inside the picture: a row running past the right edge would carry on into
// the next row.
PixelBuffer cut(const PixelBuffer& picture, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                std::uint32_t height) {
  PixelBuffer out{width, height, {}};
  for (std::uint32_t y = top; y < top + height; ++y) {
    out.pixels += picture.pixels.substr((std::size_t{y} * picture.width + left) * 4, std::size_t{width} * 4);
  }
  return out;
}

// One display whose root window shows the position picture.
struct Desktop {
  test::XServer& x = test::shared_x_server();
  TempFolder folder;
  PixelBuffer picture = position_picture();
  std::shared_ptr<X11Clipboard> clipboard;

  Desktop() {
    // The X server outlives each Desktop, so the root picture is set once per process while the
    // clipboard is opened anew.
    static bool shown = false;
    if (!shown) {
      write_test_file(folder / "screen.png", *encode_png(picture));
      // It sets the root window's background and ends (with status 1).
      test::run_tool({"display", "-window", "root", (folder / "screen.png").string()}, x.env());
      shown = true;
    }
    auto opened = X11Clipboard::open({x.display()});
    // Thrown because the fatal gtest assertions return from the function and cannot be used in a
    // constructor.
    if (!opened) throw std::runtime_error(opened.error().message);
    clipboard = *opened;
  }

  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(test::run_tool(args, x.env()).exit_code, 0);
  }
  // Stops halfway so that the selector sees motion and draws its outline before the last move; an
  // outline left on the screen could then show up in the snip.
  void drag(int x0, int y0, int x1, int y1) {
    xdotool({"mousemove", "--sync", std::to_string(x0), std::to_string(y0)});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "--sync", std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2)});
    xdotool({"mousemove", "--sync", std::to_string(x1), std::to_string(y1)});
    xdotool({"mouseup", "1"});
  }
};

TEST(X11SnipSelector, ADragLeavesTheRectangleOnTheClipboard) {
  Desktop desktop;
  X11SnipSelector selector(desktop.clipboard);
  // Taken before the opening, as the later wait looks for any change from this number.
  const std::uint64_t before = desktop.clipboard->sequence();
  Result<std::uint64_t> opening = selector.open();
  ASSERT_TRUE(opening) << opening.error().message;
  EXPECT_TRUE(selector.is_open(*opening));

  // From lower right to upper left: the rectangle is the same.
  desktop.drag(420, 330, 300, 260);
  ASSERT_TRUE(test::wait_until([&] { return !selector.is_open(*opening); }));
  // Waited for on its own, so the test does not assume the clipboard has counted the offer by the
  // time the selector is closed.
  ASSERT_TRUE(test::wait_until([&] { return desktop.clipboard->sequence() != before; }));
  const std::optional<std::string> png = desktop.clipboard->read("image/png");
  ASSERT_TRUE(png);
  const std::optional<PixelBuffer> snip = decode_png_rgba(*png);
  ASSERT_TRUE(snip);
  // Columns 300 to 419 and rows 260 to 329: the corner where the drag began is not part of the
  // snip.
  EXPECT_EQ(*snip, cut(desktop.picture, 300, 260, 120, 70));
  // Another program reads it as well.
  const auto xclip = test::run_tool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, desktop.x.env());
  EXPECT_EQ(xclip.out, *png);
}

TEST(X11SnipSelector, EscapeARightClickOrANewOpeningCloseItEmpty) {
  Desktop desktop;
  X11SnipSelector selector(desktop.clipboard);
  const std::vector<std::vector<std::string>> closers = {{"key", "Escape"}, {"click", "3"}};
  for (const auto& closer : closers) {
    const std::uint64_t before = desktop.clipboard->sequence();
    Result<std::uint64_t> opening = selector.open();
    ASSERT_TRUE(opening) << opening.error().message;
    desktop.xdotool(closer);
    EXPECT_TRUE(test::wait_until([&] { return !selector.is_open(*opening); })) << closer[0];
    // The session counts as closed only after its overlay is gone, so an offer made on the way out
    // would have come before this check.
    EXPECT_EQ(desktop.clipboard->sequence(), before) << closer[0];
  }

  Result<std::uint64_t> first = selector.open();
  ASSERT_TRUE(first);
  desktop.xdotool({"mousemove", "--sync", "50", "50"});
  desktop.xdotool({"click", "1"});  // a bare click keeps it open
  Result<std::uint64_t> second = selector.open();
  ASSERT_TRUE(second) << second.error().message;
  // The second open() ended and joined the first session before it started its own, so this needs
  // no waiting.
  EXPECT_FALSE(selector.is_open(*first));
  EXPECT_TRUE(selector.is_open(*second));
  selector.close(*first);  // not the open one: nothing happens
  EXPECT_TRUE(selector.is_open(*second));
  selector.close(*second);
  // close() joins the thread, so the answer is settled at once, unlike after the key and the right
  // click above.
  EXPECT_FALSE(selector.is_open(*second));
  // The grabs went with it: another opening takes them again.
  Result<std::uint64_t> third = selector.open();
  // Each session has its own X connection, so a grab still held by the last one would be refused
  // here and open() would fail after its tries.
  EXPECT_TRUE(third);
}

TEST(X11ScreenImage, RectanglesPastTheEdgeAreClampedNotFatal) {
  Desktop desktop;
  Result<std::unique_ptr<XcbConnection>> x = XcbConnection::open(desktop.x.display());
  ASSERT_TRUE(x);
  // Only 10 columns and 10 rows are left before 1280 and 800.
  Result<PixelBuffer> corner = read_screen_rectangle(**x, {1270, 790, 50, 50});
  ASSERT_TRUE(corner) << corner.error().message;
  EXPECT_EQ(*corner, cut(desktop.picture, 1270, 790, 10, 10));
  // From -5 with a size of 10, the part from 0 to 5 remains.
  Result<PixelBuffer> before_origin = read_screen_rectangle(**x, {-5, -5, 10, 10});
  ASSERT_TRUE(before_origin);
  EXPECT_EQ(*before_origin, cut(desktop.picture, 0, 0, 5, 5));
  // Here left is 2000 and right is cut to 1280, so the rectangle is empty and the call fails
  // without asking the server for an image.
  EXPECT_FALSE(read_screen_rectangle(**x, {2000, 10, 10, 10}));
  EXPECT_FALSE((*x)->broken());
}

} // namespace
} // namespace pivra
