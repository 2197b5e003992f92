/*
 * Runs capture_snip against a scripted clipboard and selector on a clock that moves only when the
 * capture sleeps, so 90 seconds pass without real waiting. A test fills `steps` with what happens
 * in which poll, calls run(), and compares the picture, the time waited and the closings. Steps
 * run inside the clock's sleep, so the capture meets their effects when it next reads the
 * clipboard and the selector in that same poll.
 */
#include "app/snip/capture_snip.h"

#include <gtest/gtest.h>

#include <map>

#include "app/clipboard/bmp_file.h"
#include "app/clipboard/fake_clipboard.h"
#include "app/png/png_codec.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Openings are numbered from 1, and just the latest one can be open. A close is recorded even when
// its number is stale, so tests can check which opening the capture meant.
class FakeSelector final : public SnipSelector {
 public:
  Result<std::uint64_t> open() override {
    if (open_error) return Error{*open_error};
    ++openings;
    open_now = shows;
    return openings;
  }
  bool is_open(std::uint64_t opening) override { return opening == openings && open_now; }
  void close(std::uint64_t opening) override {
    closes.push_back(opening);
    if (opening == openings) open_now = false;
  }

  std::optional<std::string> open_error;
  bool shows = true;  // false: opened, but never takes the screen
  std::uint64_t openings = 0;
  bool open_now = false;
  std::vector<std::uint64_t> closes;
};

// What happens during the sleep of a poll (1 is the first).
using Step = std::function<void(FakeClipboard&, FakeSelector&)>;

// `capture` refers to the clipboard and selector beside it, and its clock captures `this`, so a
// Rig must stay where it was built. The clock starts at 1,000,000 ms, past all the limits, so a
// capture that took the reading itself for time elapsed would give up at once.
struct Rig {
  FakeClipboard clipboard;
  FakeSelector selector;
  std::chrono::milliseconds now{1'000'000};
  std::chrono::milliseconds started = now;
  int polls = 0;
  std::map<int, Step> steps;
  SnipCapture capture{clipboard, selector,
                      SnipClock{[this] { return now; },
                                [this](std::chrono::milliseconds pause) {
                                  EXPECT_EQ(pause, 200ms);
                                  now += pause;
                                  // Time has moved before the step runs: the step of poll 4
                                  // happens 800 ms after the start.
                                  if (auto step = steps.find(++polls); step != steps.end()) step->second(clipboard, selector);
                                }}};

  std::optional<std::string> run(std::function<bool()> still_current = [] { return true; }) {
    return capture_snip(capture, still_current);
  }
  std::chrono::milliseconds waited() const { return now - started; }
};

std::string png_of(std::string rgba, std::uint32_t width, std::uint32_t height) {
  return *encode_png(PixelBuffer{width, height, std::move(rgba)});
}

// A BMP file of one blue pixel, bottom-up, 24 bits.
std::string one_pixel_bmp() {
  // The fields sit where pixels_from_dib reads them: header size at 0, width at 4, height at 8,
  // depth at 14. Compression at 16 stays 0. The pixel's three bytes are padded to a row of four.
  std::string dib(40, '\0');
  dib[0] = 40;
  dib[4] = 1;
  dib[8] = 1;
  dib[12] = 1;
  dib[14] = 24;
  dib += std::string("\xFF\x00\x00\x00", 4);
  return *bmp_file_from_dib(dib);
}

Step copy(std::vector<ClipboardEntry> entries) {
  // The entries are captured by value because the step runs long after this call has returned.
  return [entries](FakeClipboard& clipboard, FakeSelector&) { clipboard.copy_from_other_program(entries); };
}
Step close_empty() {
  return [](FakeClipboard&, FakeSelector& selector) { selector.open_now = false; };
}

TEST(CaptureSnip, ThePictureArrives) {
  const std::string png = png_of(std::string("\x01\x02\x03\xFF", 4), 1, 1);
  struct Case {
    const char* what;
    std::map<int, Step> steps;
    std::optional<std::string> picture;
  };
  // The blue pixel is stored as FF 00 00 and comes out as 00 00 FF with alpha FF. In the bitmap
  // that is passed over, offset 22 is the height (a file header of 14 bytes, then 8), overwritten
  // with INT32_MIN.
  const Case cases[] = {
      {"png", {{3, copy({{"image/png", png}})}}, png},
      {"png before bmp", {{2, copy({{"image/bmp", one_pixel_bmp()}, {"image/png", png}})}}, png},
      {"bmp", {{2, copy({{"image/bmp", one_pixel_bmp()}})}}, png_of(std::string("\x00\x00\xFF\xFF", 4), 1, 1)},
      {"text first, then the picture",
       {{1, copy({{"UTF8_STRING", "hello"}})}, {4, copy({{"image/png", png}})}},
       png},
      {"a hostile bitmap is passed over",
       {{1, copy({{"image/bmp", one_pixel_bmp().replace(22, 4, std::string("\x00\x00\x00\x80", 4))}})},
        {2, copy({{"image/png", png}})}},
       png},
      {"non-PNG bytes are handed on as they are", {{1, copy({{"image/png", "GIF89a"}})}}, std::string("GIF89a")},
      {"an empty png block is no picture", {{1, copy({{"image/png", ""}})}, {2, copy({{"image/png", png}})}}, png},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.steps = c.steps;
    EXPECT_EQ(rig.run(), c.picture) << c.what;
    // One closing, with the number of the capture's own opening, also when the picture took
    // several changes to arrive.
    EXPECT_EQ(rig.selector.closes, std::vector<std::uint64_t>{1}) << c.what;
  }
}

TEST(CaptureSnip, AChangeWithoutAPictureIsNotLookedAtAgain) {
  Rig rig;
  rig.steps = {{1, copy({{"UTF8_STRING", "text"}})}, {3, close_empty()}};
  EXPECT_EQ(rig.run(), std::nullopt);
  // The selector closes in poll 3, at 600 ms, so polling goes on to 2,200 ms; the unchanged
  // sequence number keeps those later polls from asking for the targets again.
  EXPECT_EQ(rig.clipboard.reads_of("TARGETS"), 1);
}

TEST(CaptureSnip, ABusyClipboardIsPassedOver) {
  Rig rig;
  rig.steps = {{1, [](FakeClipboard& clipboard, FakeSelector&) {
                  clipboard.copy_from_other_program({{"image/png", "x"}});
                  clipboard.set_busy(true);
                }},
               {2, [](FakeClipboard& clipboard, FakeSelector&) { clipboard.set_busy(false); }},
               {4, close_empty()}};
  // The change of poll 1 was used up while the clipboard was busy; its becoming free in poll 2 is
  // no new change, so the picture is not fetched.
  EXPECT_EQ(rig.run(), std::nullopt);
}

TEST(CaptureSnip, GivingUp) {
  struct Case {
    const char* what;
    std::map<int, Step> steps;
    bool shows = true;
    int current_polls = 1'000'000;  // still_current answers true this many times
    std::chrono::milliseconds least;
    std::chrono::milliseconds most;
  };
  const Case cases[] = {
      // closed during poll 4 (at 800 ms): 1.5 s after that is seen
      {"closed empty", {{4, close_empty()}}, true, 1'000'000, 2'300ms, 2'500ms},
      {"never shown", {}, false, 1'000'000, 20'000ms, 20'200ms},
      {"90 seconds", {}, true, 1'000'000, 90'000ms, 90'000ms},
      {"a newer request", {}, true, 3, 600ms, 600ms},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.steps = c.steps;
    rig.selector.shows = c.shows;
    int asked = 0;
    // The question comes before the sleep: three true answers allow three sleeps of 200 ms, and
    // the fourth answer ends the wait at 600 ms.
    EXPECT_EQ(rig.run([&] { return ++asked <= c.current_polls; }), std::nullopt) << c.what;
    EXPECT_GE(rig.waited(), c.least) << c.what;
    EXPECT_LE(rig.waited(), c.most) << c.what;
    EXPECT_FALSE(rig.selector.open_now) << c.what;
  }
}

TEST(CaptureSnip, ASelectorThatCannotOpenGivesNothingAtOnce) {
  Rig rig;
  rig.selector.open_error = "another program holds the pointer or the keyboard";
  testing::internal::CaptureStderr();
  EXPECT_EQ(rig.run(), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[pivra] could not open the snipping bar: another program holds the pointer or the keyboard\n");
  // The capture returns before its first sleep.
  EXPECT_EQ(rig.polls, 0);
}

TEST(CaptureSnip, AClipboardChangeBeforeTheSelectorOpensCounts) {
  // The number is read before the selector opens, so a picture it leaves at
  // once is not missed.
  Rig rig;
  const std::string png = png_of(std::string("\x01\x02\x03\xFF", 4), 1, 1);
  // The clipboard changes inside open() and not afterwards, and the selector never reports itself
  // open. The picture is therefore found only if the first poll compares with a number read before
  // the opening.
  struct Quick final : SnipSelector {
    FakeClipboard& clipboard;
    std::string png;
    Quick(FakeClipboard& c, std::string p) : clipboard(c), png(std::move(p)) {}
    Result<std::uint64_t> open() override {
      clipboard.copy_from_other_program({{"image/png", png}});
      return std::uint64_t{1};
    }
    bool is_open(std::uint64_t) override { return false; }
    void close(std::uint64_t) override {}
  } quick(rig.clipboard, png);
  SnipCapture capture{rig.clipboard, quick, rig.capture.clock};
  EXPECT_EQ(capture_snip(capture, [] { return true; }), png);
}

} // namespace
} // namespace pivra
