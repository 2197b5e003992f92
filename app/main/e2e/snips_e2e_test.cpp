// Snips in pivra_app on a private virtual display whose root window shows a
// QR code of a link and three printed lines: the QR reader and the text
// reader started from the island page, a rectangle dragged around each with
// xdotool, the clipboard read with xclip and the cards listed with pivra; a
// screenshot saved with the rectangle's own pixels, shelved and carded, its
// "Copy text" read; and Esc, which leaves no card and switches `snipping` off.

#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

constexpr const char* kLink = "https://example.com/snip?from=screen";

struct Area {
  int x, y, width, height;
};
constexpr Area kQrArea{100, 350, 200, 200};
constexpr Area kTextArea{600, 360, 420, 120};

// True while another client holds the pointer: a grab of our own is refused.
bool pointer_grabbed_elsewhere(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
      c, xcb_grab_pointer(c, 0, screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                          XCB_CURRENT_TIME),
      nullptr);
  const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  std::free(reply);
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_flush(c);
  xcb_disconnect(c);
  return grabbed;
}

class Desktop {
 public:
  Desktop() {
    display_.apply_to_process();
    const auto qr = folder_ / "qr.png";
    const auto text = folder_ / "text.png";
    const auto screen = folder_ / "screen.png";
    EXPECT_EQ(test::run_tool({"qrencode", "-s", "6", "-m", "2", "-o", qr.string(), kLink}, {}).exit_code, 0);
    EXPECT_EQ(test::run_tool({"convert", "-background", "white", "-fill", "black", "-font",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "-pointsize", "18",
                              "label:Snips read text\nfrom the screen\nin three lines", text.string()},
                             {})
                  .exit_code,
              0);
    EXPECT_EQ(test::run_tool({"convert", "-size", "1280x800", "xc:white", qr.string(), "-geometry",
                              "+" + std::to_string(kQrArea.x + 10) + "+" + std::to_string(kQrArea.y + 10),
                              "-composite", text.string(), "-geometry",
                              "+" + std::to_string(kTextArea.x + 10) + "+" + std::to_string(kTextArea.y + 10),
                              "-composite", "PNG32:" + screen.string()},
                             {})
                  .exit_code,
              0);
    picture_ = decode_png_rgba(read_test_file(screen)).value_or(PixelBuffer{});
    // Sets the root window's background and ends (with status 1).
    test::run_tool({"display", "-window", "root", screen.string()}, display_.env());
  }

  const test::XServer& display() const { return display_; }
  const PixelBuffer& picture() const { return picture_; }

  bool selector_open() const {
    return test::wait_until([&] { return pointer_grabbed_elsewhere(display_.display()); }, 30s);
  }
  bool selector_closed() const {
    return test::wait_until([&] { return !pointer_grabbed_elsewhere(display_.display()); }, 30s);
  }
  void xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    EXPECT_EQ(test::run_tool(args, display_.env()).exit_code, 0);
  }
  void drag_around(const Area& area) const {
    xdotool({"mousemove", "--sync", std::to_string(area.x), std::to_string(area.y)});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "--sync", std::to_string(area.x + area.width / 2), std::to_string(area.y + area.height / 2)});
    xdotool({"mousemove", "--sync", std::to_string(area.x + area.width), std::to_string(area.y + area.height)});
    xdotool({"mouseup", "1"});
  }
  std::string clipboard_text() const {
    return test::run_tool({"xclip", "-selection", "clipboard", "-o"}, display_.env()).out;
  }

 private:
  test::XServer display_;
  TempFolder folder_;
  PixelBuffer picture_;
};

std::string cards(const std::map<std::string, std::string>& env) {
  AppProcess listing(env, {PIVRA_CLI_EXE, "ls", "--json"});
  if (listing.wait_for_exit(20s) != 0) return "(pivra ls failed) " + listing.output();
  return listing.output();
}

bool card_shows(const std::map<std::string, std::string>& env, const std::string& text) {
  return test::wait_until([&] { return cards(env).find(text) != std::string::npos; }, 60s);
}

PixelBuffer cut(const PixelBuffer& picture, const Area& area) {
  PixelBuffer out{static_cast<std::uint32_t>(area.width), static_cast<std::uint32_t>(area.height), {}};
  for (int y = area.y; y < area.y + area.height; ++y) {
    out.pixels += picture.pixels.substr((static_cast<std::size_t>(y) * picture.width + area.x) * 4,
                                        static_cast<std::size_t>(area.width) * 4);
  }
  return out;
}

TEST(PivraApp, SnipsReadQrCodesAndTextAndTakeScreenshots) {
  Desktop desktop;
  TempDir data;
  TempDir runtime;
  const std::map<std::string, std::string> env = app_env(data, runtime);
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] local API listening on http://127.0.0.1:", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] page ready: island\n", 90s)) << app.output();

  // The QR reader: the link goes on the clipboard and its card shows.
  app.send_line("island window.__PIVRA__.invoke('qr_scan_screen')");
  ASSERT_TRUE(desktop.selector_open()) << app.output();
  desktop.drag_around(kQrArea);
  ASSERT_TRUE(card_shows(env, "Link from QR code copied")) << cards(env) << app.output();
  EXPECT_EQ(desktop.clipboard_text(), kLink);
  EXPECT_NE(cards(env).find(std::string(R"("url": ")") + kLink + "\""), std::string::npos) << cards(env);

  // The text reader: three lines, joined with CRLF.
  app.send_line("island window.__PIVRA__.invoke('text_from_screen')");
  ASSERT_TRUE(desktop.selector_open()) << app.output();
  desktop.drag_around(kTextArea);
  ASSERT_TRUE(card_shows(env, "3 lines copied")) << cards(env) << app.output();
  EXPECT_EQ(desktop.clipboard_text(), "Snips read text\r\nfrom the screen\r\nin three lines");

  // A screenshot: the rectangle's pixels in the screenshots folder, on the shelf and on a card.
  app.send_line("island window.__PIVRA__.invoke('take_screenshot')");
  ASSERT_TRUE(desktop.selector_open()) << app.output();
  desktop.drag_around(kTextArea);
  ASSERT_TRUE(card_shows(env, "Screenshot on the shelf")) << cards(env) << app.output();
  const std::filesystem::path folder = data.path() / "screenshots";
  std::vector<std::filesystem::path> saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].filename().string().rfind("Screenshot ", 0), 0u);
  const std::optional<PixelBuffer> shot = decode_png_rgba(read_test_file(saved[0]));
  ASSERT_TRUE(shot);
  EXPECT_TRUE(*shot == cut(desktop.picture(), kTextArea)) << shot->width << "x" << shot->height;
  EXPECT_NE(read_test_file(data.path() / "shelf.json").find(saved[0].filename().string()), std::string::npos);

  // "Copy text" on its card reads the screenshot's text. Its card lives six seconds: the island
  // reports it as it comes.
  e2e::run_in_page(app, "island",
                   "let seen = false; window.__PIVRA__.listen('activities', (list) => { if (!seen && list.some((a) => "
                   "a.id === 'pivra.ocr')) { seen = true; report('ocr card'); } }).then(() => report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();
  app.send_line(
      "island window.__PIVRA__.invoke('invoke_action', {activityId: 'pivra.screenshot', actionId: 'copy_text'})");
  ASSERT_TRUE(test::wait_until([&] { return desktop.clipboard_text() == "Snips read text\r\nfrom the screen\r\nin three lines"; }, 60s))
      << desktop.clipboard_text();
  EXPECT_TRUE(app.wait_for_output("command e2e ocr card from island", 20s)) << app.output();

  // Esc: the selector closes, no card, and the reader is idle again.
  // Asks the island again until its report says `expected`: the state settles on another thread.
  auto island_reports_soon = [&](const std::string& script, const std::string& expected) {
    return test::wait_until(
        [&] {
          e2e::run_in_page(app, "island", script);
          return app.wait_for_output(expected, 2s);
        },
        30s);
  };
  app.send_line("island window.__PIVRA__.invoke('take_screenshot')");
  ASSERT_TRUE(desktop.selector_open()) << app.output();
  desktop.xdotool({"key", "Escape"});
  ASSERT_TRUE(desktop.selector_closed());
  // The island's Snip button waits no longer: `snipping` goes off.
  EXPECT_TRUE(island_reports_soon("window.__PIVRA__.invoke('get_tools').then(s => report('tools snipping ' + s.snipping))",
                                  "command e2e tools snipping false from island"))
      << app.output();
  app.send_line("island window.__PIVRA__.invoke('text_from_screen')");
  ASSERT_TRUE(desktop.selector_open()) << app.output();
  desktop.xdotool({"key", "Escape"});
  ASSERT_TRUE(desktop.selector_closed());
  // The reader clears its status once the selector has been gone a moment.
  EXPECT_TRUE(island_reports_soon(
      "window.__PIVRA__.invoke('get_quick_tools').then(s => report('quick ' + JSON.stringify(s)))",
      R"(command e2e quick {"reading":false,"scanning":false} from island)"))
      << app.output();
  std::size_t shots = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++shots;
  EXPECT_EQ(shots, 1u);
  EXPECT_EQ(cards(env).find("Screenshot on the shelf"), std::string::npos);
}

} // namespace
} // namespace pivra
