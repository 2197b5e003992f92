/*
 * Exercises drawing from the pixel blend and the data URL reader up to the whole copy, with a fake
 * shell, clipboard and screen in place of the desktop. Small helpers build pictures whose bytes
 * can be worked out by hand. DrawingDesk sets up the application and resets the drawing flags,
 * which outlive a test, and CopyRun runs a copy on a worker while the test's thread plays the
 * windowing thread. The tests enter drawing mode with draw_toggle, set the foreground window by
 * hand to mimic what a desktop would do, then check windows, events, files, clipboard, shelf and
 * cards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/clipboard/bmp_file.h"
#include "app/clipboard/fake_clipboard.h"
#include "app/clipboard/image_clipboard.h"
#include "app/drawing/composite_drawing.h"
#include "app/drawing/drawing_commands.h"
#include "app/drawing/drawing_copy.h"
#include "app/drawing/drawing_overlay.h"
#include "app/main/app_state.h"
#include "app/png/png_codec.h"
#include "app/settings/settings_store.h"
#include "app/shell/drawing_mode.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/window_events.h"
#include "core/base/clock.h"
#include "core/base64/base64.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using test::Delivery;

// Repeats one RGBA value for the whole picture. The count is widened to 64 bits before
// multiplying, so large sides can't wrap; a side of 0 gives no pixels.
PixelBuffer filled(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  PixelBuffer picture{width, height, {}};
  for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i) {
    for (std::uint8_t byte : rgba) picture.pixels.push_back(static_cast<char>(byte));
  }
  return picture;
}

// Rows lie one after another from the top, 4 bytes a pixel: (6, 4) in a picture 8 wide starts at
// (4 * 8 + 6) * 4 = 152. Nothing checks the range, so x and y must lie inside the picture.
std::array<std::uint8_t, 4> pixel_at(const PixelBuffer& picture, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
  std::array<std::uint8_t, 4> out{};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(picture.pixels[at + i]);
  return out;
}

void set_pixel(PixelBuffer& picture, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> rgba) {
  const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
  for (int i = 0; i < 4; ++i) picture.pixels[at + i] = static_cast<char>(rgba[i]);
}

// Builds what the page would send: the picture as PNG, in padded Base64 behind the exact prefix
// that read_drawing_data_url asks for.
std::string data_url(const PixelBuffer& picture) {
  const std::string png = *encode_png(picture);
  return "data:image/png;base64," +
         encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
}

TEST(CompositeDrawing, BlendsStraightAlphaAndScalesByNearestNeighbour) {
  using Pixel = std::array<std::uint8_t, 4>;
  // The capture has twice the drawing's sides, so capture columns 0 and 1 take drawing column 0,
  // and columns 2 and 3 take column 1; rows likewise.
  PixelBuffer capture = filled(4, 4, {255, 255, 255, 255});
  PixelBuffer drawing = filled(2, 2, {0, 0, 0, 0});
  // Over white, green becomes (59 * 97 + 255 * 158) / 255 = 180 and blue (48 * 97 + 255 * 158) /
  // 255 = 176, while red stays 255.
  set_pixel(drawing, 0, 0, {255, 59, 48, 97});  // a highlighter stroke
  set_pixel(drawing, 1, 1, {10, 20, 30, 255});
  composite_drawing(capture, drawing);
  const struct {
    std::uint32_t x, y;
    Pixel expected;
  } cases[] = {
      {0, 0, {255, 180, 176, 255}}, {1, 1, {255, 180, 176, 255}},  // one drawing pixel covers 2 x 2
      {2, 0, {255, 255, 255, 255}}, {1, 2, {255, 255, 255, 255}},  // transparent: the screen stays
      {2, 2, {10, 20, 30, 255}},    {3, 3, {10, 20, 30, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(pixel_at(capture, c.x, c.y), c.expected) << c.x << "," << c.y;

  // A capture pixel that is not opaque becomes opaque where something is drawn.
  PixelBuffer see_through = filled(1, 1, {0, 0, 0, 0});
  // The capture's own alpha of 0 plays no part in the blend: 200 * 128 / 255 gives 100, as over
  // opaque black, and the result's alpha is 255.
  composite_drawing(see_through, filled(1, 1, {200, 100, 50, 128}));
  EXPECT_EQ(pixel_at(see_through, 0, 0), (Pixel{100, 50, 25, 255}));

  const PixelBuffer before = filled(3, 3, {1, 2, 3, 255});
  // One picture has no width, the other holds 15 bytes where 2 x 2 pixels need 16. Either must
  // leave the capture as it was, not draw a part or read past the end.
  for (PixelBuffer broken : {PixelBuffer{0, 5, {}}, PixelBuffer{2, 2, std::string(15, '\xff')}}) {
    PixelBuffer unchanged = before;
    composite_drawing(unchanged, broken);
    EXPECT_EQ(unchanged, before);
  }
}

TEST(DrawingDataUrl, RefusesWhatIsNotAReadablePngOfAllowedSize) {
  const std::string good = data_url(filled(3, 2, {9, 8, 7, 255}));
  const std::string body = good.substr(std::string("data:image/png;base64,").size());
  std::string claimed_huge = *encode_png(filled(1, 1, {0, 0, 0, 255}));
  // IHDR's width and height (bytes 16 to 23) say 20000 x 20000.
  for (int i : {16, 20}) {
    // PNG stores these numbers big-endian, and 20000 is 0x4E20, hence 00 00 4E 20. At 4 bytes a
    // pixel the claimed picture would need 1,600,000,000 bytes, far over kDrawingDecodeLimit, so
    // the error expected is that of a failed decode.
    claimed_huge[i] = 0;
    claimed_huge[i + 1] = 0;
    claimed_huge[i + 2] = static_cast<char>(20000 >> 8);
    claimed_huge[i + 3] = static_cast<char>(20000 & 0xFF);
  }
  const std::string claimed_url =
      "data:image/png;base64," +
      encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(claimed_huge.data()), claimed_huge.size()));
  // The case needs a body ending in '='. A picture whose PNG length is a multiple of 3 has no
  // padding to strip, so check this when changing the picture above.
  std::string unpadded = body;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  // The prefix is compared byte for byte, which is why upper case fails. The last picture is a
  // valid PNG of 16385 * 4 = 65540 decoded bytes, far below the decode limit, so what refuses it
  // is its width, one pixel over kDrawingSideLimit.
  const struct {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"a JPEG", "data:image/jpeg;base64," + body, "the drawing isn't a PNG"},
      {"upper-case prefix", "DATA:image/png;base64," + body, "the drawing isn't a PNG"},
      {"shorter than the prefix", "data:image/png", "the drawing isn't a PNG"},
      {"padding missing", "data:image/png;base64," + unpadded, "the drawing couldn't be read"},
      {"white space inside", "data:image/png;base64," + body.substr(0, 8) + " " + body.substr(8),
       "the drawing couldn't be read"},
      {"truncated PNG", good.substr(0, good.size() - 24) + std::string(24 - (good.size() - 24) % 4 % 4, 'A'),
       "the drawing couldn't be read"},
      {"20000 x 20000 claimed in a few bytes", claimed_url, "the drawing couldn't be read"},
      {"wider than 16384", data_url(filled(16385, 1, {0, 0, 0, 0})), "the drawing is too big"},
  };
  for (const auto& c : cases) {
    auto read = read_drawing_data_url(c.text);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error().message, c.error) << c.what;
  }
  // The counterpart of the case with a space inside: the same characters at the end do no harm,
  // and the pixels come back exactly.
  auto read = read_drawing_data_url(good + "\n ");
  ASSERT_TRUE(read) << "white space around the Base64 is trimmed";
  EXPECT_EQ(*read, filled(3, 2, {9, 8, 7, 255}));
}

TEST(ImageClipboard, OffersThePngAndABottomUpOpaqueBitmap) {
  // The alphas are 0 and 40 on purpose: the bitmap has to show 255 for both, or programs that
  // honour its fourth byte would paste a see-through picture.
  PixelBuffer picture = filled(2, 2, {1, 2, 3, 0});
  set_pixel(picture, 0, 0, {10, 20, 30, 40});  // top left
  FakeClipboard clipboard;
  ASSERT_TRUE(copy_image_to_clipboard(clipboard, picture, "png bytes"));
  const auto entries = clipboard.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (ClipboardEntry{"image/png", "png bytes"}));
  EXPECT_EQ(entries[1].target, "image/bmp");
  const auto dib = dib_from_bmp_file(entries[1].bytes);
  ASSERT_TRUE(dib);
  // A 40-byte header, then 2 x 2 pixels of 4 bytes.
  ASSERT_EQ(dib->size(), 40u + 16u);
  // Three little-endian numbers: header size 40, width 2, height 2. In this format a positive
  // height means that the bottom row comes first; a negative one would turn the picture upside
  // down for the rows checked below.
  EXPECT_EQ(dib->substr(0, 12), std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0", 12)) << "positive height";
  // Rows bottom up: the top-left pixel is the third of four, as blue, green, red, 255.
  EXPECT_EQ(dib->substr(40 + 8, 4), std::string("\x1e\x14\x0a\xff", 4));
  EXPECT_EQ(dib->substr(40, 4), std::string("\x03\x02\x01\xff", 4));
}

// The application with its state, a fake screen and a monitor under the island.
struct DrawingDesk {
  // Members are built in this order and destroyed in reverse: the folder must come before `state`,
  // which loads from its path, and it outlives the state that may still use it.
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<AppState> state = load_startup_records(folder.path());
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  // The monitor starts at x 1920, so a position left at the origin shows up as an error. The
  // second rectangle is one row shorter than the first, which tells the full area from the work
  // area.
  Monitor monitor{std::string("second"), ScreenRect{1920, 0, 8, 6}, ScreenRect{1920, 0, 8, 5}, 1.0, {}};

  DrawingDesk() {
    // The flags are shared by the whole process, so what an earlier test left, such as drawing
    // mode still on, would turn the next toggle into a close.
    DrawingFlags& flags = drawing_flags();
    flags.drawing = false;
    flags.page_ready = true;
    flags.previous_foreground = 0;
    flags.opened_at = 0;
    flags.capturing = false;
    state->clipboard = clipboard;
    manage_app_state(fake.app->states(), state);
    // The tests put these numbers in `foreground` to say that the island or the overlay is in
    // front; 42 stands for a window that is neither.
    fake.shell->native_ids = {{"island", 7}, {"draw", 8}};
    fake.shell->window_monitors["island"] = monitor;
    // The copy captures the overlay's outer rectangle, which is set here by hand to the monitor's.
    fake.shell->outer_position = ScreenPoint{1920, 0};
    fake.shell->outer_size = ScreenSize{8, 6};
    // Three pages listen for the state, so one change gives three deliveries; the opening event
    // has the overlay's page as its one listener.
    for (const char* label : {"island", "draw", "settings"}) fake.app->events().page_listen(label, "draw-state");
    fake.app->events().page_listen("draw", "draw-open");
  }

  // Posted work runs first, so that events still waiting are counted. The whole list is then
  // emptied, other events included: a test that needs two kinds from one step must copy
  // shell.deliveries before calling this.
  std::vector<Delivery> deliveries(std::string_view event) {
    fake.shell->run_pending();
    std::vector<Delivery> out;
    for (const Delivery& d : fake.shell->deliveries) {
      if (d.event == event) out.push_back(d);
    }
    fake.shell->deliveries.clear();
    return out;
  }

  std::vector<Activity> cards() { return state->activities->list(); }
};

TEST(DrawingMode, EntersOverTheIslandsMonitorAndGivesTheFocusBack) {
  DrawingDesk desk;
  auto& shell = *desk.fake.shell;
  // The window exists but its page hasn't reported ready, so the toggle shows a card and stays
  // off.
  drawing_flags().page_ready = false;
  EXPECT_FALSE(draw_toggle(*desk.fake.app, 1000));
  ASSERT_EQ(desk.cards().size(), 1u);
  EXPECT_EQ(desk.cards()[0].title, "Drawing isn't ready yet");
  EXPECT_EQ(desk.cards()[0].subtitle, "Try again in a moment");
  EXPECT_TRUE(desk.deliveries("draw-state").empty());

  drawing_flags().page_ready = true;
  shell.foreground = 42;  // another program's window
  EXPECT_TRUE(draw_toggle(*desk.fake.app, 1000));
  EXPECT_EQ(shell.positions.back(), (test::FakeShell::Position{"draw", 1920, 0}));
  EXPECT_EQ(shell.physical_sizes.back(), (test::FakeShell::PhysicalSize{"draw", 8, 6})) << "full size, not the work area";
  EXPECT_TRUE(shell.window_status("draw").visible);
  shell.run_pending();
  // Copied now because desk.deliveries below empties the list, and the order across different
  // events matters here.
  const auto opened = shell.deliveries;
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front(), (Delivery{"draw", "draw-open", "null"})) << "before anything else";
  const auto states = desk.deliveries("draw-state");
  EXPECT_EQ(states.size(), 3u);
  for (const Delivery& d : states) EXPECT_EQ(d.payload, "true");
  // The raise has to come last: the overlay has just been shown and focused over the same monitor
  // and would otherwise cover the island.
  EXPECT_EQ(shell.ops.back(), (test::FakeShell::Op{"island", WindowOp::raise}));

  // Set by hand, since close_drawing gives the focus back just when the overlay is the window in
  // front.
  shell.foreground = 8;  // the overlay took the focus
  EXPECT_FALSE(draw_toggle(*desk.fake.app, 2000));
  EXPECT_FALSE(shell.window_status("draw").visible);
  EXPECT_EQ(shell.activated, std::vector<NativeWindowId>{42});
  for (const Delivery& d : desk.deliveries("draw-state")) EXPECT_EQ(d.payload, "false");

  // Closing while off changes nothing and tells nobody.
  close_drawing(*desk.fake.app, true);
  EXPECT_TRUE(desk.deliveries("draw-state").empty());

  // With the island in front nothing is recorded, and nothing is given back.
  shell.foreground = 7;
  EXPECT_TRUE(draw_toggle(*desk.fake.app, 3000));
  shell.foreground = 8;
  EXPECT_FALSE(draw_toggle(*desk.fake.app, 4000));
  // Still the single activation from the first exit: window_to_restore gave 0 for the island, and
  // 0 is never activated.
  EXPECT_EQ(shell.activated, std::vector<NativeWindowId>{42});

  // Without the island the primary monitor serves; without any, nothing happens.
  shell.windows.erase("island");
  // The overlay's window still exists; what fails is the search for a monitor, as no primary one
  // is set yet. No flag was changed, so the same call succeeds once there is one.
  EXPECT_FALSE(draw_toggle(*desk.fake.app, 5000));
  EXPECT_FALSE(drawing_flags().drawing);
  shell.primary = desk.monitor;
  EXPECT_TRUE(draw_toggle(*desk.fake.app, 5000));
}

TEST(DrawingMode, LosingTheFocusEndsItOnlyAfterHalfASecondAndNotWhileCapturing) {
  const struct {
    const char* what;
    std::uint64_t lost_at;
    bool capturing;
    bool still_drawing;
  } cases[] = {
      {"300 ms after entry", 10'300, false, true},
      {"600 ms after entry", 10'600, false, false},
      {"while a copy has hidden it", 10'600, true, true},
      {"the clock went back", 9'000, false, true},
  };
  // A new desk for each case resets the flags, so drawing mode left on by one case can't turn the
  // next toggle into a close.
  for (const auto& c : cases) {
    DrawingDesk desk;
    desk.fake.shell->foreground = 42;
    ASSERT_TRUE(draw_toggle(*desk.fake.app, 10'000));
    desk.fake.shell->foreground = 8;
    // Set after entering, as a copy would do while the overlay is up. At 600 ms the grace is over,
    // so this flag alone keeps the mode on.
    drawing_flags().capturing = c.capturing;
    on_overlay_focus_lost(*desk.fake.app, c.lost_at);
    EXPECT_EQ(drawing_flags().drawing.load(), c.still_drawing) << c.what;
    // Window 42 was recorded and the overlay is in front, so a close with restore_focus would
    // activate 42; the empty list shows that a focus loss asks for none.
    EXPECT_TRUE(desk.fake.shell->activated.empty()) << c.what << ": the focus is never handed back";
  }
}

TEST(DrawingMode, TheOverlaysWindowEventsLeaveIt) {
  DrawingDesk desk;
  auto& shell = *desk.fake.shell;
  shell.foreground = 42;
  // The window event carries no time, so the entry is dated by the real clock instead of a made-up
  // number.
  ASSERT_TRUE(draw_toggle(*desk.fake.app, now_ms()));
  shell.foreground = 8;
  WindowEvent close;
  close.kind = WindowEvent::Kind::close_requested;
  close.label = "draw";
  WindowEventHooks hooks;
  register_drawing_window_hooks(hooks);
  on_window_event(*desk.fake.app, close, hooks);
  // The handler answers in the event itself, which is why `close` is a variable and is read after
  // the call.
  EXPECT_TRUE(close.prevent_close) << "the overlay is kept for the next time";
  EXPECT_FALSE(drawing_flags().drawing);
  EXPECT_FALSE(shell.window_status("draw").visible);
  EXPECT_EQ(shell.activated, std::vector<NativeWindowId>{42}) << "a close request gives the focus back";

  // Dated 1000 ms back, past the 500 ms grace, so the test needn't wait. The second entry also
  // shows that the close request left the mode ready for use.
  ASSERT_TRUE(draw_toggle(*desk.fake.app, now_ms() - 1000));
  WindowEvent lost;
  lost.kind = WindowEvent::Kind::focus_changed;
  lost.label = "draw";
  lost.focused = false;
  on_window_event(*desk.fake.app, lost, hooks);
  EXPECT_FALSE(drawing_flags().drawing) << "entered a second ago, so the focus loss ends it";
}

// A screen of one colour with a marker pixel at its top-left corner.
class FakeScreen : public ScreenCapture {
 public:
  // The rectangle is recorded even when the capture is set to fail, so a test can tell a failed
  // capture from one never asked for. Blue and the marker differ from the red the tests draw, so
  // each pixel of a saved file shows where it came from.
  Result<PixelBuffer> capture(const ScreenRect& rect) override {
    captured.push_back(rect);
    if (fail) return Error{std::string(kScreenUnreadable)};
    PixelBuffer screen = filled(rect.width, rect.height, {0, 0, 255, 255});
    set_pixel(screen, 0, 0, {1, 2, 3, 255});
    return screen;
  }
  std::vector<ScreenRect> captured;
  bool fail = false;
};

// Runs copies against one desk and keeps what they asked of the screen and the wait. The wait is
// noted instead of slept, so even dozens of copies take no real pauses.
struct CopyRun {
  explicit CopyRun(DrawingDesk& d) : desk(d) {}
  DrawingDesk& desk;
  FakeScreen screen;
  std::vector<std::chrono::milliseconds> waits;

  // The copy blocks while its window operations run on the windowing thread, so it gets a worker
  // and this thread keeps pumping the shell. Called directly, it would wait for operations that
  // nobody is left to run.
  Status copy(const std::string& url) {
    std::optional<Status> result;
    std::thread worker([&] {
      Status done = copy_drawing(*desk.fake.app, url,
                                 {screen, [this](std::chrono::milliseconds wait) { waits.push_back(wait); }});
      // The worker posts its answer instead of writing it: `result` is then set and read on the
      // pumping thread and needs no lock.
      desk.fake.shell->post([&result, done] { result = done; });
    });
    desk.fake.shell->run_until([&] { return result.has_value(); }, std::chrono::seconds(30));
    // Joined before returning, so the waits and rectangles the worker recorded can be read without
    // a race.
    worker.join();
    return result.value_or(Error{"test: no answer"});
  }
};

// A folder not yet created counts as empty, where a directory_iterator on it would throw. The
// entries come in no fixed order, so index 0 means something just when there is one file.
std::vector<fs::path> saved_files(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
  return out;
}

TEST(DrawingCopy, SavesCopiesAndShelvesTheScreenWithTheDrawing) {
  DrawingDesk desk;
  desk.fake.shell->foreground = 42;
  ASSERT_TRUE(draw_toggle(*desk.fake.app, 1000));
  CopyRun run(desk);
  // A 4 x 3 drawing over an 8 x 6 screen doubles each pixel: the red one at (3, 2) lands on
  // columns 6 and 7, rows 4 and 5.
  PixelBuffer drawing = filled(4, 3, {0, 0, 0, 0});  // half the overlay's size
  set_pixel(drawing, 3, 2, {255, 0, 0, 255});
  ASSERT_TRUE(run.copy(data_url(drawing)));

  EXPECT_EQ(run.screen.captured, std::vector<ScreenRect>{(ScreenRect{1920, 0, 8, 6})});
  EXPECT_EQ(run.waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250)});
  // The flag has to be down again after the copy, or later focus losses would be ignored and the
  // overlay would stay up.
  EXPECT_FALSE(drawing_flags().capturing);
  EXPECT_TRUE(drawing_flags().drawing) << "the hidden overlay's focus loss did not end drawing mode";
  EXPECT_TRUE(desk.fake.shell->window_status("draw").visible) << "the overlay is back";

  const auto files = saved_files(desk.folder.path() / "screenshots");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("Drawing ")) << files[0];
  const auto saved = decode_png_rgba(read_test_file(files[0]));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 8u);
  // The marker survives under a transparent part of the drawing and shows that the top row comes
  // first.
  EXPECT_EQ(pixel_at(*saved, 0, 0), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(pixel_at(*saved, 6, 4), (std::array<std::uint8_t, 4>{255, 0, 0, 255})) << "doubled";
  EXPECT_EQ(pixel_at(*saved, 7, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  // Just left of the red block: column 5 maps to drawing column 5 * 4 / 8 = 2, which is
  // transparent, so the screen's blue stays.
  EXPECT_EQ(pixel_at(*saved, 5, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));

  const auto entries = desk.clipboard->entries();
  ASSERT_EQ(entries.size(), 2u);
  // The clipboard's PNG is byte for byte the saved file, the drawing included.
  EXPECT_EQ(entries[0].bytes, read_test_file(files[0]));
  ASSERT_EQ(desk.state->shelf->entries().size(), 1u);
  EXPECT_EQ(desk.state->shelf->entries()[0].path, files[0].string());
  ASSERT_EQ(desk.cards().size(), 1u);
  EXPECT_EQ(desk.cards()[0].title, "Drawing copied");
  EXPECT_EQ(desk.cards()[0].subtitle, "Screenshot with your drawing \xC2\xB7 also on the shelf");

  Settings settings = snapshot_settings(desk.state->settings);
  // With the shelf off the copy still saves and announces itself, but the shelf keeps its one
  // entry and the card's second line changes.
  settings.features.shelf = false;
  ASSERT_TRUE(write_settings(desk.state->settings, settings));
  ASSERT_TRUE(run.copy(data_url(drawing)));
  EXPECT_EQ(saved_files(desk.folder.path() / "screenshots").size(), 2u) << "a second copy in the same second";
  EXPECT_EQ(desk.state->shelf->entries().size(), 1u);
  EXPECT_EQ(desk.cards()[0].subtitle, "Screenshot with your drawing, ready to paste");

  // Two files are there already, so 29 more copies make 31, one over kScreenshotsKept, and one has
  // to go.
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(run.copy(data_url(drawing)));
  EXPECT_EQ(saved_files(desk.folder.path() / "screenshots").size(), 30u) << "31 copies keep the newest 30";
}

// The blocks share one desk that stays in drawing mode, so each undoes what later ones would trip
// over. The erased window isn't put back, which is why that block stands last.
TEST(DrawingCopy, FailuresLeaveNothingHalfDone) {
  DrawingDesk desk;
  ASSERT_TRUE(draw_toggle(*desk.fake.app, 1000));
  const std::string good = data_url(filled(8, 6, {0, 0, 0, 0}));
  {
    CopyRun run(desk);
    // Entering drawing mode has filled this list; it is cleared so that anything found afterwards
    // comes from the copy.
    desk.fake.shell->ops.clear();
    const auto refused = run.copy("data:image/jpeg;base64,AAAA");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the drawing isn't a PNG");
    EXPECT_TRUE(desk.fake.shell->ops.empty()) << "no window touched";
    EXPECT_TRUE(run.screen.captured.empty());
  }
  {
    CopyRun run(desk);
    run.screen.fail = true;
    const auto failed = run.copy(good);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "couldn't read the screen");
    EXPECT_TRUE(desk.fake.shell->window_status("draw").visible) << "the overlay came back";
    EXPECT_FALSE(drawing_flags().capturing);
  }
  {
    CopyRun run(desk);
    // One pixel over kDrawingSideLimit: such an overlay is treated like one without a size.
    desk.fake.shell->outer_size = ScreenSize{16385, 6};
    const auto failed = run.copy(good);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "the drawing window has no size");
    desk.fake.shell->outer_size = ScreenSize{8, 6};
  }
  {
    CopyRun run(desk);
    desk.clipboard->set_busy(true);
    const auto failed = run.copy(good);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, FakeClipboard::busy_error);
    // The earlier blocks failed before saving, so the one file is from this run. It is written
    // before the clipboard is tried, and a busy clipboard doesn't take it back.
    EXPECT_EQ(saved_files(desk.folder.path() / "screenshots").size(), 1u) << "the file stays saved";
    desk.clipboard->set_busy(false);
  }
  {
    CopyRun run(desk);
    desk.fake.shell->windows.erase("draw");
    const auto failed = run.copy(good);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "the drawing window is gone");
  }
  // A card announces a finished copy; after five failures, even the one that saved its file, there
  // is none.
  EXPECT_TRUE(desk.cards().empty());
}

} // namespace
} // namespace pivra
