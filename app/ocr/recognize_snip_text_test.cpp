/*
 * Checks scaling, sampling, line cleaning and the whole path from snip to card, mostly with tables
 * of inputs and expected results. FakeEngines plays the recognizer and FakeClipboard the
 * clipboard, so each outcome, failures included, can be set up at will. The engine that
 * FakeEngines hands out refers back to it, to take its lines or error from there and to record the
 * picture it was given. The last test pins the fields of the cards and the length of the preview.
 */
#include "app/ocr/recognize_snip_text.h"

#include <gtest/gtest.h>

#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/fake_clipboard.h"
#include "app/ocr/text_cards.h"

namespace pivra {
namespace {

// The same snips under two limits show the cap at work: 2000 x 100 asks for three times, but gets
// 2600 / 2000 = 1 under the first and 4096 / 2000 = 2 under the second. In the last case 50 * 64 /
// 200 gives the height of 16.
TEST(RecognitionScale, SmallSnipsGrowLargeOnesShrink) {
  struct Case {
    std::uint32_t width, height, limit;
    std::uint32_t scaled_width, scaled_height;
  };
  const Case cases[] = {
      {300, 100, 2600, 900, 300},     // longer side under 500: three times
      {1200, 800, 2600, 1200, 800},   // 1000 and over: as it is
      {800, 600, 2600, 1600, 1200},   // 500 to 999: twice
      {2000, 100, 2600, 2000, 100},   // flat: three times, but no more than the limit allows
      {5200, 1000, 2600, 2600, 500},  // over the limit: shrunk to it
      {300, 100, 4096, 900, 300},
      {800, 600, 4096, 1600, 1200},
      {2000, 100, 4096, 4000, 200},
      {5200, 1000, 4096, 4096, 787},
      {7680, 4320, 4096, 4096, 2304},  // an 8K snip
      {1, 1, 4096, 3, 3},
      {100000, 1, 4096, 4096, 1},  // never below one pixel
      {200, 50, 10, 64, 16},       // a limit under 64 counts as 64
  };
  for (const Case& c : cases) {
    const RecognitionScale scale = recognition_scale(c.width, c.height, c.limit);
    // EXPECT lets the other cases run on after a failure, so the message has to name the case.
    EXPECT_EQ(scale.width, c.scaled_width) << c.width << "x" << c.height << " limit " << c.limit;
    EXPECT_EQ(scale.height, c.scaled_height) << c.width << "x" << c.height << " limit " << c.limit;
  }
}

TEST(RecognitionPicture, NearestNeighbourWithAlphaDropped) {
  // Two pixels: red, and a fully transparent blue (its colour stays: alpha is dropped, not blended).
  const PixelBuffer picture{2, 1, std::string("\xFF\x00\x00\xFF\x00\x00\xFF\x00", 8)};
  // Columns 0 to 3 map back to x * 1 / 2 = 0, 0, 1, 1 and both target rows to row 0, so each pixel
  // appears twice across and the row twice down.
  const RecognitionPicture doubled = recognition_picture(picture, {2, 1, 4, 2});
  // The length is given because the colour contains zero bytes, at which a plain literal would
  // end.
  const std::string red("\xFF\x00\x00", 3);
  const std::string blue("\x00\x00\xFF", 3);
  EXPECT_EQ(doubled, (RecognitionPicture{4, 2, red + red + blue + blue + red + red + blue + blue}));
  // The only target column maps back to 0 * 2 / 1 = 0, so the left pixel is taken as it is and no
  // blue is averaged in.
  const RecognitionPicture halved = recognition_picture(picture, {1, 2, 1, 1});
  EXPECT_EQ(halved, (RecognitionPicture{1, 1, red}));
}

// A blank goes only when both neighbours are CJK, so a mixed pair is tried in either order. U+3000
// counts as white space here although is_cjk covers it too, and U+20000 takes four UTF-8 bytes,
// the most that first_char has to cut.
TEST(CleanLines, BlanksAndCjkJoins) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> cleaned;
  };
  const Case cases[] = {
      {{"two   words\n", ""}, {"two words"}},
      {{"\t lead and trail \u3000"}, {"lead and trail"}},
      {{"\u6f22\u5b57 \u6f22\u5b57"}, {"\u6f22\u5b57\u6f22\u5b57"}},
      {{"\u6f22\u5b57 word"}, {"\u6f22\u5b57 word"}},
      {{"word \u6f22\u5b57"}, {"word \u6f22\u5b57"}},
      {{"\u3053\u308c \u3002 \uff01 \U00020000"}, {"\u3053\u308c\u3002\uff01\U00020000"}},
      {{"\uac00 \uac00"}, {"\uac00 \uac00"}},  // Hangul is not joined
      {{" ", "\n"}, {}},
      {{"a", "b", "c"}, {"a", "b", "c"}},
  };
  // The message reads the first line, so a case needs at least one.
  for (const Case& c : cases) EXPECT_EQ(clean_lines(c.lines), c.cleaned) << c.lines.front();
}

// The test chooses the outcome through the public fields; no_language is looked at before
// create_error and wins if both are set. It must outlive the engines it creates, since they hold a
// reference to it.
class FakeEngines final : public TextEngines {
 public:
  std::variant<std::unique_ptr<TextEngine>, NoLanguage, Error> create() override {
    ++created;
    if (no_language) return NoLanguage{};
    if (create_error) return Error{*create_error};
    struct Engine final : TextEngine {
      FakeEngines& owner;
      explicit Engine(FakeEngines& o) : owner(o) {}
      Result<std::vector<std::string>> recognize(const RecognitionPicture& picture) override {
        // Recorded before the error check, so seen is filled even when recognition is set to fail,
        // and stays empty when no engine was asked.
        owner.seen = picture;
        if (owner.recognize_error) return Error{*owner.recognize_error};
        return owner.lines;
      }
    };
    return std::unique_ptr<TextEngine>(new Engine(*this));
  }
  std::uint32_t max_image_dimension() override { return limit; }

  bool no_language = false;
  std::optional<std::string> create_error;
  std::optional<std::string> recognize_error;
  std::vector<std::string> lines;
  std::uint32_t limit = 4096;
  int created = 0;
  std::optional<RecognitionPicture> seen;
};

// Opaque white, four 0xFF bytes for each pixel; a side of 0 gives no bytes at all.
PixelBuffer white(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::string(std::size_t{width} * height * 4, '\xFF')};
}

// Runs the whole path for each outcome and compares both the card and the clipboard. The short
// buffer holds 15 bytes where 2 x 2 x 4 = 16 are needed, one less than the check accepts.
TEST(RecognizeSnipText, CardsAndClipboard) {
  // Longer than the 90 characters a preview holds: the card shows 89 and an ellipsis, while the
  // clipboard must get all 95.
  const std::string long_line(95, 'x');
  struct Case {
    const char* what;
    std::function<void(FakeEngines&, FakeClipboard&)> set_up;
    PixelBuffer picture;
    ActivityInput card;
    std::optional<std::string> clipboard;  // nothing: left as it was
  };
  const Case cases[] = {
      {"one line", [](FakeEngines& e, FakeClipboard&) { e.lines = {"two   words", ""}; }, white(300, 100),
       text_card("1 line copied", "two words", ActivityState::success, 6), "two words"},
      {"three lines", [](FakeEngines& e, FakeClipboard&) { e.lines = {"a", "b b", "c"}; }, white(300, 100),
       text_card("3 lines copied", "a", ActivityState::success, 6), "a\r\nb b\r\nc"},
      {"long first line", [&](FakeEngines& e, FakeClipboard&) { e.lines = {long_line}; }, white(300, 100),
       text_card("1 line copied", std::string(89, 'x') + "\u2026", ActivityState::success, 6), long_line},
      {"nothing read", [](FakeEngines& e, FakeClipboard&) { e.lines = {" ", ""}; }, white(300, 100), no_text_card(),
       std::nullopt},
      {"no language", [](FakeEngines& e, FakeClipboard&) { e.no_language = true; }, white(300, 100),
       no_language_card(), std::nullopt},
      {"engine not made", [](FakeEngines& e, FakeClipboard&) { e.create_error = "no data"; }, white(300, 100),
       text_error_card("no data"), std::nullopt},
      {"recognition failed", [](FakeEngines& e, FakeClipboard&) { e.recognize_error = "broken"; }, white(300, 100),
       text_error_card("broken"), std::nullopt},
      {"clipboard busy",
       [](FakeEngines& e, FakeClipboard& c) {
         // A line is needed here, or the call would end with the no-text card before it reached
         // the clipboard.
         e.lines = {"a"};
         c.set_busy(true);
       },
       white(300, 100), text_error_card(FakeClipboard::busy_error), std::nullopt},
      {"empty snip", [](FakeEngines&, FakeClipboard&) {}, white(0, 5), text_error_card("the snip was empty"),
       std::nullopt},
      {"short pixels", [](FakeEngines&, FakeClipboard&) {}, PixelBuffer{2, 2, std::string(15, '\0')},
       text_error_card("the snip was empty"), std::nullopt},
  };
  for (const Case& c : cases) {
    // New fakes for each case, so that no setting or text carries over to the next.
    FakeEngines engines;
    FakeClipboard clipboard;
    // With known text in place, a failed run that wrote to the clipboard or emptied it shows up
    // below.
    clipboard.copy_from_other_program({{"UTF8_STRING", "before"}});
    c.set_up(engines, clipboard);
    EXPECT_EQ(recognize_snip_text(engines, clipboard, c.picture), c.card) << c.what;
    // Ends the busy state of the one case that sets it, so that the check reads the content.
    clipboard.set_busy(false);
    EXPECT_EQ(read_clipboard_text(clipboard), c.clipboard.value_or("before")) << c.what;
  }
}

TEST(RecognizeSnipText, TheEngineSeesTheScaledPicture) {
  FakeEngines engines;
  engines.limit = 2600;
  FakeClipboard clipboard;
  engines.lines = {"x"};
  recognize_snip_text(engines, clipboard, white(5200, 1000));
  // ASSERT stops the test here, because the lines below dereference seen, which is undefined for
  // an empty optional.
  ASSERT_TRUE(engines.seen);
  EXPECT_EQ(engines.seen->width, 2600u);
  EXPECT_EQ(engines.seen->height, 500u);
  EXPECT_EQ(engines.seen->rgb.size(), 2600u * 500 * 3);
}

TEST(TextCards, Shapes) {
  const ActivityInput card = text_error_card("the screenshot is gone");
  EXPECT_EQ(card.id, "pivra.ocr");
  EXPECT_EQ(card.source, "pivra.ocr");
  EXPECT_EQ(card.title, "Couldn't read the text");
  EXPECT_EQ(card.subtitle, "the screenshot is gone");
  EXPECT_EQ(card.icon, "builtin:text");
  EXPECT_EQ(card.template_, ActivityTemplate::status);
  EXPECT_EQ(card.state, ActivityState::error);
  EXPECT_EQ(card.priority, ActivityPriority::high);
  EXPECT_EQ(card.ttl, 6.0);
  EXPECT_FALSE(card.actions);
  EXPECT_EQ(no_text_card().ttl, 5.0);
  EXPECT_EQ(no_language_card().ttl, 10.0);

  // Text of 90 characters is the longest shown whole. At 91 the last two give way to the ellipsis,
  // which makes 90 again.
  EXPECT_EQ(preview_text(std::string(90, 'a')), std::string(90, 'a'));
  EXPECT_EQ(preview_text(std::string(91, 'a')), std::string(89, 'a') + "\u2026");
  // Characters, not bytes.
  std::string wide;
  // Each of these takes two bytes, so the text has 180 bytes and a limit counted in bytes would
  // shorten it.
  for (int i = 0; i < 90; ++i) wide += "\u00e9";
  EXPECT_EQ(preview_text(wide), wide);
}

} // namespace
} // namespace pivra
