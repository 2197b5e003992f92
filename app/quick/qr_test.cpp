/*
 * Checks QR codes in both directions: pictures scanned into clipboard text and a card, and
 * clipboard text drawn as an SVG. Real tools stand on the other side, so the code is not just
 * tested against itself: qrencode makes the codes to scan, ImageMagick alters or renders pictures,
 * and ZXingReader reads back the drawn ones. Most tests are tables of cases run in a loop, with a
 * fresh fake clipboard for each case that needs one. The programs sh, qrencode, convert and
 * ZXingReader must be installed for the tests that run them.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/fake_clipboard.h"
#include "app/ocr/text_cards.h"
#include "app/png/png_codec.h"
#include "app/quick/is_link.h"
#include "app/quick/qr_from_clipboard.h"
#include "app/quick/qr_reader.h"
#include "app/quick/qr_snip.h"
#include "core/activity/status_card.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

TEST(IsLink, LengthsSchemesAndWhiteSpace) {
  // The prefix is 20 bytes long, so the filler brings the link to 2,048 bytes, the longest that is
  // accepted; the table adds one more byte to cross the limit.
  const std::string long_link = "https://example.com/" + std::string(2048 - 20, 'a');
  ASSERT_EQ(long_link.size(), 2048u);
  struct Case {
    std::string text;
    bool link;
  };
  const Case cases[] = {
      {"http://a", false},          // 8 bytes
      {"http://ab", true},          // 9 bytes
      {"http://ab.c", true},        // 10 bytes
      {long_link, true},            // 2,048 bytes
      {long_link + "a", false},     // 2,049 bytes
      {"HTTPS://Example.com", true},
      {"  https://example.com \r\n", true},
      {"https://exa mple.com", false},
      {"https://exa\tmple.com", false},
      {"https://exa\u00a0mple.com", false},
      {"https://exa\x01mple.com", false},  // control characters too
      {"https://exa\x7fmple.com", false},
      {"ftp://example.com", false},
      {"mailto:someone@example.com", false},
      {"https://exa\xffmple.com", false},
  };
  // The text is printed on failure, since the loop alone would not tell which case broke.
  for (const Case& c : cases) EXPECT_EQ(is_link(c.text), c.link) << c.text;
}

// A QR picture made by the qrencode program; `extra` are more of its options.
PixelBuffer qr_picture(const std::string& payload, const std::vector<std::string>& extra = {}) {
  TempFolder folder;
  write_test_file(folder / "payload", payload);
  // With `sh -c` the first argument after the script is $0, here the payload's path, and the next
  // is $1, the output path. After the shift, "$@" holds just the extra options. The payload goes
  // in through standard input because a command-line argument cannot carry the NUL byte that one
  // case needs.
  std::vector<std::string> argv{"sh", "-c",
                                "out=$1; shift; qrencode -8 -s 4 -o \"$out\" \"$@\" < \"$0\"",
                                (folder / "payload").string(), (folder / "code.png").string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  const auto made = test::run_tool(argv, {});
  // A gtest ASSERT can only be used in a function that returns void, so a failed tool throws,
  // which fails the test with the tool's own message.
  if (made.exit_code != 0) throw std::runtime_error("qrencode failed: " + made.err);
  return *decode_png_rgba(read_test_file(folder / "code.png"));
}

// The picture put through ImageMagick's convert with `options`.
PixelBuffer converted(const std::vector<PixelBuffer>& inputs, const std::vector<std::string>& options) {
  TempFolder folder;
  std::vector<std::string> argv{"convert"};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // Files are numbered in the order of `inputs`, which is also their order on the command line,
    // so "+append" puts the first picture on the left.
    const auto path = folder / ("in" + std::to_string(i) + ".png");
    write_test_file(path, *encode_png(inputs[i]));
    argv.push_back(path.string());
  }
  // Options go after the input files because operators such as "-rotate" and "+append" work on the
  // pictures already read.
  argv.insert(argv.end(), options.begin(), options.end());
  // The "PNG32:" prefix makes convert write eight-bit RGBA even when the picture would fit a
  // smaller format.
  argv.push_back("PNG32:" + (folder / "out.png").string());
  const auto made = test::run_tool(argv, {});
  if (made.exit_code != 0) throw std::runtime_error("convert failed: " + made.err);
  return *decode_png_rgba(read_test_file(folder / "out.png"));
}

// Builds the expected card with its id and producer spelled out instead of taken from kQrCardId,
// so that changing the constant makes the tests fail. `open_url` is given for link cards only and
// adds their button.
ActivityInput qr_card_of(std::string title, std::string subtitle, ActivityState state, double ttl,
                         std::optional<std::string> open_url = std::nullopt) {
  ActivityInput card = status_card("pivra.qr", "builtin:qr", std::move(title), std::move(subtitle), state, ttl);
  if (open_url) {
    Action open = make_action("open", "Open", true);
    open.url = open_url;
    card.actions = std::vector<Action>{open};
  }
  return card;
}

// Shared by every case without usable text, whether no code was found, its payload was passed over
// or the picture was malformed.
const ActivityInput kNotFound =
    qr_card_of("No QR code found", "Snip around the whole code, including its corners", ActivityState::warning, 5);

TEST(ScanQrSnip, CodesMadeByQrencode) {
  // The prefix is 23 bytes here, so the whole link is again 2,048 bytes, still short enough to
  // count as a link.
  const std::string long_link = "https://example.com/?q=" + std::string(2048 - 23, 'x');
  struct Case {
    const char* what;
    PixelBuffer picture;
    std::optional<std::string> copied;
    ActivityInput card;
  };
  // Both pictures are used after the loop: together for the snip with two codes, and `first` alone
  // for the clipboard that refuses.
  const PixelBuffer first = qr_picture("first code");
  const PixelBuffer second = qr_picture("second code");
  const Case cases[] = {
      {"link with CRLF", qr_picture("https://example.com/a?b=c\r\n"), "https://example.com/a?b=c\r\n",
       qr_card_of("Link from QR code copied", "https://example.com/a?b=c", ActivityState::success, 15,
                  "https://example.com/a?b=c")},
      {"two lines of two words", qr_picture("alpha beta\ngamma delta"), "alpha beta\ngamma delta",
       qr_card_of("QR code copied", "alpha ; beta ; gamma ; delta", ActivityState::success, 6)},
      {"CJK and emoji", qr_picture("\u6f22\u5b57 \u30c6\u30b9\u30c8 \U0001F600"),
       "\u6f22\u5b57 \u30c6\u30b9\u30c8 \U0001F600",
       qr_card_of("QR code copied", "\u6f22\u5b57 ; \u30c6\u30b9\u30c8 ; \U0001F600", ActivityState::success, 6)},
      {"Latin-1 bytes are passed over", qr_picture("caf\xe9"), std::nullopt, kNotFound},
      {"NUL bytes are passed over", qr_picture(std::string("ab\0cd", 5)), std::nullopt, kNotFound},
      {"a 2,048-byte link", qr_picture(long_link, {"-l", "L"}), long_link,
       qr_card_of("Link from QR code copied", preview_text(long_link), ActivityState::success, 15, long_link)},
      {"white on black", qr_picture("inverted", {"--foreground=FFFFFF", "--background=000000"}), "inverted",
       qr_card_of("QR code copied", "inverted", ActivityState::success, 6)},
      {"rotated 30 degrees", converted({qr_picture("turned")}, {"-background", "white", "-rotate", "30"}), "turned",
       qr_card_of("QR code copied", "turned", ActivityState::success, 6)},
      {"fully transparent", PixelBuffer{40, 40, std::string(40 * 40 * 4, '\0')}, std::nullopt, kNotFound},
      {"empty", PixelBuffer{0, 0, {}}, std::nullopt, kNotFound},
      {"short pixels", PixelBuffer{10, 10, std::string(399, '\0')}, std::nullopt, kNotFound},
  };
  for (const Case& c : cases) {
    FakeClipboard clipboard;
    // The earlier text shows whether a scan touched the clipboard: a case without `copied` must
    // leave "before" in place.
    clipboard.copy_from_other_program({{"UTF8_STRING", "before"}});
    EXPECT_EQ(scan_qr_snip(clipboard, c.picture), c.card) << c.what;
    // The copied text is compared whole, so the CRLF of the first case must survive here although
    // the card's link has lost it.
    EXPECT_EQ(read_clipboard_text(clipboard), c.copied.value_or("before")) << c.what;
  }

  // Two codes: the text of one of them, never both joined.
  FakeClipboard clipboard;
  // Either code may be found first, so the test accepts both texts but not a mixture.
  const ActivityInput card = scan_qr_snip(clipboard, converted({first, second}, {"+append"}));
  EXPECT_TRUE(card.title == "QR code copied") << card.title;
  const auto text = read_clipboard_text(clipboard);
  EXPECT_TRUE(text == "first code" || text == "second code") << text.value_or("nothing");

  // The clipboard refuses: the text reader's error card.
  clipboard.set_busy(true);
  // `first` is a readable code, as the loop's cases are, so the error card can only come from the
  // refused copy.
  EXPECT_EQ(scan_qr_snip(clipboard, first), text_error_card(FakeClipboard::busy_error));
}

TEST(GreyOverWhite, LumaLaidOverWhite) {
  // Each literal is one RGBA pixel. The length of 16 is given because the bytes contain zeros, at
  // which a plain C string would end.
  const PixelBuffer picture{4, 1, std::string("\xFF\x00\x00\xFF" "\x00\x00\x00\x00" "\x00\x00\x00\x80"
                                              "\xFF\xFF\xFF\xFF", 16)};
  // red: 299·255/1000 = 76; transparent: white; half-covered black: 127; white.
  EXPECT_EQ(grey_over_white(picture).pixels, std::string("\x4C\xFF\x7F\xFF", 4));
}

TEST(QrFromClipboard, RepliesAndErrors) {
  struct Case {
    // Nothing at all on the clipboard and an empty text are different cases with different
    // sentences: nullopt skips the copy, while "" is copied as a text.
    std::optional<std::string> clipboard;
    std::string reply;  // the text and link, or the error
  };
  const Case cases[] = {
      {"https://example.com/x\r\n", "text=https://example.com/x link=true"},
      {"  two\nlines\n\n", "text=  two\nlines link=false"},
      {" \r\n\t\n", "error=Copy some text or a link first"},
      {"", "error=Copy some text or a link first"},
      {std::nullopt, "error=Copy some text or a link first, then open this again"},
      {std::string(600, 'a'), "text=" + std::string(600, 'a') + " link=false"},
      {std::string(601, 'a'),
       "error=That's too long for a QR code a phone can read from the screen (over 600 characters)"},
      // The owner does not answer: the panel names it, not an empty clipboard.
      {"busy", "error=The program that holds the clipboard did not answer in time. Copy the text again, then open "
               "this again"},
  };
  for (const Case& c : cases) {
    FakeClipboard clipboard;
    if (c.clipboard) clipboard.copy_from_other_program({{"UTF8_STRING", *c.clipboard}});
    // The text "busy" doubles as the mark for a silent owner. An empty optional never equals it,
    // so the case with nothing copied stays a plain empty clipboard.
    clipboard.set_busy(c.clipboard == "busy");
    Result<QrReply> reply = qr_from_clipboard(clipboard);
    // Success and failure are flattened into one string, so a single comparison also catches a
    // reply where an error was expected, and the reverse.
    const std::string seen =
        reply ? "text=" + reply->text + " link=" + (reply->link ? "true" : "false") : "error=" + reply.error().message;
    EXPECT_EQ(seen, c.reply) << c.clipboard.value_or("(nothing)");
    if (reply) {
      // Searching backwards from position 0 can only match at the start, so this checks that the
      // JSON begins with its "text" field.
      EXPECT_EQ(qr_reply_json(*reply).rfind(R"({"text":)", 0), 0u);
      EXPECT_NE(reply->svg.find(R"(fill="#000000")"), std::string::npos);
    }
  }
}

// The panel's picture as a phone would see it: the SVG rendered by
// ImageMagick, read back by ZXingReader, which tells the text and the level.
TEST(QrFromClipboard, TheSvgReadsBackAtTheRightLevel) {
  // These 150 characters make 300 bytes, the most that still gets level M; adding "!" makes 301
  // bytes and gives L, although that is only 151 characters.
  std::string accents;  // 150 characters of two bytes each: the bytes decide, not the characters
  for (int i = 0; i < 150; ++i) accents += "\u00e9";
  struct Case {
    std::string text;
    const char* level;
  };
  // Two pairs sit on either side of the 300-byte limit, one in ASCII and one in two-byte
  // characters. A count of characters would wrongly give M to the last case.
  const Case cases[] = {{std::string(300, 'q'), "M"}, {std::string(301, 'q'), "L"}, {accents, "M"}, {accents + "!", "L"}};
  for (const Case& c : cases) {
    const std::string& text = c.text;
    FakeClipboard clipboard;
    clipboard.copy_from_other_program({{"UTF8_STRING", text}});
    Result<QrReply> reply = qr_from_clipboard(clipboard);
    ASSERT_TRUE(reply);
    TempFolder folder;
    write_test_file(folder / "code.svg", reply->svg);
    // Later steps read this output file, so a failed conversion ends the test here.
    ASSERT_EQ(test::run_tool({"convert", (folder / "code.svg").string(), (folder / "code.png").string()}, {}).exit_code, 0);
    const std::optional<PixelBuffer> png = decode_png_rgba(read_test_file(folder / "code.png"));
    ASSERT_TRUE(png);
    EXPECT_GE(png->width, 240u);
    const auto read = test::run_tool({"ZXingReader", (folder / "code.png").string()}, {});
    // The spaces after the label belong to ZXingReader's output and must match it exactly, here
    // and in the text check below.
    EXPECT_NE(read.out.find(std::string("EC Level:   ") + c.level), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("Text:       \"" + text + "\""), std::string::npos) << read.out;
  }
}

} // namespace
} // namespace pivra
