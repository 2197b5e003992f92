// Drawing over the screen as a user does it, on a private virtual display
// with a window manager and a known picture as the root window's background: the island
// turns drawing mode on, the pointer draws a pen stroke and a rectangle on
// the real overlay, Ctrl+C copies. The saved picture is the monitor's size,
// red along the stroke and the screen's own pixels elsewhere; the clipboard
// holds the same picture as PNG and BMP; the overlay is back and drawing mode
// still on; 31 copies leave the newest 30 files.

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "app/clipboard/bmp_file.h"
#include "app/main/e2e/app_process.h"
#include "app/png/png_codec.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::app_env;
namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// Every pixel of the known screen tells where it is.
std::array<std::uint8_t, 3> screen_pixel(std::uint32_t x, std::uint32_t y) {
  return {static_cast<std::uint8_t>(x % 251), static_cast<std::uint8_t>(y % 241),
          static_cast<std::uint8_t>((x / 251 + y / 241 * 8) * 9)};
}

PixelBuffer known_screen() {
  PixelBuffer picture{kWidth, kHeight, {}};
  picture.pixels.reserve(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      for (std::uint8_t channel : screen_pixel(x, y)) picture.pixels.push_back(static_cast<char>(channel));
      picture.pixels.push_back(static_cast<char>(0xFF));
    }
  }
  return picture;
}

std::array<std::uint8_t, 3> rgb_at(const PixelBuffer& picture, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
  return {static_cast<std::uint8_t>(picture.pixels[at]), static_cast<std::uint8_t>(picture.pixels[at + 1]),
          static_cast<std::uint8_t>(picture.pixels[at + 2])};
}

// Lays `picture` on the root window as its background (24-bit TrueColor,
// 32 bits per pixel, least significant byte first, as Xvfb has it).
bool set_root_picture(const test::XServer& display, const PixelBuffer& picture) {
  xcb_connection_t* c = xcb_connect(display.display().c_str(), nullptr);
  if (xcb_connection_has_error(c)) return false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, static_cast<std::uint16_t>(picture.width),
                    static_cast<std::uint16_t>(picture.height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  constexpr std::uint32_t kRows = 16;
  for (std::uint32_t top = 0; top < picture.height; top += kRows) {
    const std::uint32_t rows = std::min(kRows, picture.height - top);
    std::string bytes;
    for (std::uint32_t y = top; y < top + rows; ++y) {
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        const char* p = picture.pixels.data() + (std::size_t{y} * picture.width + x) * 4;
        bytes += {p[2], p[1], p[0], '\0'};
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(picture.width),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, screen->root_depth,
                  static_cast<std::uint32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  }
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  xcb_free_pixmap(c, pixmap);  // the root keeps its own reference
  xcb_free_gc(c, gc);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has done it all
  const bool ok = !xcb_connection_has_error(c);
  xcb_disconnect(c);
  return ok;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(std::uint32_t px, std::uint32_t py) const {
    return int(px) >= x && int(px) < x + width && int(py) >= y && int(py) < y + height;
  }
};

std::optional<Rect> window_rect(const test::XServer& display, const std::string& name) {
  auto search = test::run_tool({"xdotool", "search", "--onlyvisible", "--name", name}, display.env());
  if (search.exit_code != 0 || search.out.empty()) return std::nullopt;
  const std::string id = search.out.substr(0, search.out.find('\n'));
  auto geometry = test::run_tool({"xdotool", "getwindowgeometry", "--shell", id}, display.env());
  std::smatch m;
  if (!std::regex_search(geometry.out, m, std::regex(R"(X=(-?\d+)\nY=(-?\d+)\nWIDTH=(\d+)\nHEIGHT=(\d+))"))) {
    return std::nullopt;
  }
  return Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

std::vector<fs::path> pictures(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool xdo(const test::XServer& display, std::vector<std::string> words) {
  words.insert(words.begin(), "xdotool");
  return test::run_tool(words, display.env()).exit_code == 0;
}

TEST(PivraApp, DrawsOverTheScreenAndCopiesAScreenshotWithTheDrawing) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  const auto env = app_env(data, runtime);
  write_test_file(data.path() / "settings.json", R"({"tour_done": true})");
  ASSERT_TRUE(set_root_picture(display, known_screen()));

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command draw_ready from draw: replied", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] page ready: island\n", 90s)) << app.output();

  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('draw_toggle').then((on) => report('drawing ' + on))");
  ASSERT_TRUE(app.wait_for_output("command e2e drawing true from island", 20s)) << app.output();
  std::optional<Rect> overlay;
  ASSERT_TRUE(test::wait_until([&] {
    overlay = window_rect(display, "^Pivra Draw$");
    return overlay && overlay->width == int(kWidth) && overlay->height == int(kHeight) && overlay->x == 0 &&
           overlay->y == 0;
  })) << "the overlay covers the whole monitor";

  // The copy's card lives four seconds: the island reports it as it comes.
  e2e::run_in_page(app, "island",
                   "const shown = new Set(); window.__PIVRA__.listen('activities', (list) => list"
                   ".filter((a) => a.title === 'Drawing copied').forEach((a) => { if (!shown.has(a.subtitle)) { "
                   "shown.add(a.subtitle); report('card ' + a.subtitle); } })).then(() => report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();

  // A pen stroke, then a rectangle picked with its key.
  ASSERT_TRUE(xdo(display, {"mousemove", "300", "500", "mousedown", "1"}));
  for (int x = 320; x <= 700; x += 20) ASSERT_TRUE(xdo(display, {"mousemove", std::to_string(x), "500"}));
  ASSERT_TRUE(xdo(display, {"mouseup", "1"}));
  ASSERT_TRUE(xdo(display, {"key", "r"}));
  // The web view queues keys apart from pointer events, so a press made at once could reach the page first.
  ASSERT_TRUE(test::wait_until([&] {
    return e2e::ask_page(app, "draw", "document.querySelector('.draw-button[aria-pressed=true]')?.title") ==
           "Rectangle (R)";
  })) << app.output();
  ASSERT_TRUE(xdo(display, {"mousemove", "900", "450", "mousedown", "1"}));
  for (int step = 1; step <= 5; ++step) {
    ASSERT_TRUE(xdo(display, {"mousemove", std::to_string(900 + 20 * step), std::to_string(450 + 30 * step)}));
  }
  ASSERT_TRUE(xdo(display, {"mouseup", "1"}));
  // Likewise the copy's key could overtake the last moves: it goes once the page has drawn the
  // rectangle's right side.
  const std::string right_side =
      "Array.from(document.querySelector('canvas').getContext('2d')"
      ".getImageData(1000 * devicePixelRatio, 525 * devicePixelRatio, 1, 1).data.slice(0, 3)).join()";
  std::string drawn;
  EXPECT_TRUE(test::wait_until([&] { return (drawn = e2e::ask_page(app, "draw", right_side)) == "255,59,48"; }))
      << drawn;
  ASSERT_TRUE(xdo(display, {"key", "ctrl+c"}));
  ASSERT_TRUE(app.wait_for_output("command draw_copy from draw: replied", 30s)) << app.output();

  const fs::path folder = data.path() / "screenshots";
  auto saved = pictures(folder);
  ASSERT_EQ(saved.size(), 1u);
  const std::string png = read_test_file(saved[0]);
  auto picture = decode_png_rgba(png);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, kWidth);
  ASSERT_EQ(picture->height, kHeight);
  const std::array<std::uint8_t, 3> red{255, 59, 48};
  for (std::uint32_t x = 310; x <= 690; x += 10) EXPECT_EQ(rgb_at(*picture, x, 500), red) << "stroke at " << x;
  EXPECT_EQ(rgb_at(*picture, 1000, 525), red) << "the rectangle's right side";
  const std::optional<Rect> island = window_rect(display, "^Pivra$");
  std::uint32_t wrong = 0;
  for (std::uint32_t y = 0; y < kHeight; y += 7) {
    for (std::uint32_t x = 0; x < kWidth; x += 7) {
      const bool drawn = (y >= 490 && y <= 510 && x >= 285 && x <= 715) || (x >= 885 && x <= 1015 && y >= 435 && y <= 615);
      if (drawn || (island && island->contains(x, y))) continue;
      if (rgb_at(*picture, x, y) != screen_pixel(x, y)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u) << "the screen's own pixels outside the drawing and the island";

  auto pasted = test::run_tool({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, display.env());
  EXPECT_TRUE(pasted.out == png) << "the clipboard's PNG is the saved file";
  auto bmp = test::run_tool({"xclip", "-selection", "clipboard", "-o", "-t", "image/bmp"}, display.env());
  auto dib = dib_from_bmp_file(bmp.out);
  ASSERT_TRUE(dib);
  ASSERT_EQ(dib->size(), 40u + std::size_t{kWidth} * kHeight * 4);
  // Rows from the bottom up: (500, 500) is row 299 from the bottom, blue first.
  const std::size_t at = 40 + (std::size_t{kHeight - 1 - 500} * kWidth + 500) * 4;
  EXPECT_EQ(dib->substr(at, 4), std::string("\x30\x3b\xff\xff", 4));

  EXPECT_TRUE(test::wait_until([&] { return window_rect(display, "^Pivra Draw$").has_value(); })) << "the overlay is back";
  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('draw_state').then((on) => report('state ' + on))");
  EXPECT_TRUE(app.wait_for_output("command e2e state true from island", 20s)) << "drawing mode is still on";

  const std::string card = "command e2e card Screenshot with your drawing \xC2\xB7 also on the shelf from island";
  EXPECT_TRUE(app.wait_for_output(card, 20s)) << app.output();

  e2e::run_in_page(app, "draw",
                   "(async () => { const url = document.querySelector('canvas').toDataURL('image/png');"
                   " for (let i = 0; i < 30; i++) await window.__PIVRA__.invoke('draw_copy', {png: url});"
                   " report('thirty copies'); })()");
  ASSERT_TRUE(app.wait_for_output("command e2e thirty copies from draw", 120s)) << app.output();
  EXPECT_EQ(pictures(folder).size(), 30u) << "31 copies keep the newest 30";
}

} // namespace
} // namespace pivra
