/*
 * Checks how clipboard text is converted, read and written, using FakeClipboard in place of a
 * desktop, and how a headerless bitmap (DIB) becomes a BMP file and back. The conversions run
 * through tables of named cases, with sizes on both sides of a limit; the clipboard tests also
 * look at the fake's record of reads and offers, to prove what was not touched.
 */
#include "app/clipboard/clipboard_text.h"

#include <gtest/gtest.h>

#include "app/clipboard/bmp_file.h"
#include "app/clipboard/clipboard_targets.h"
#include "app/clipboard/fake_clipboard.h"

namespace pivra {
namespace {

TEST(ClipboardTextFromBytes, EndsAtNulRepairsUtf8AndCutsAtTheUnitLimit) {
  const std::string four_byte = "\xF0\x9F\x98\x80";  // two UTF-16 code units
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"first NUL ends it", std::string("a\0b\0", 4), "a"},
      {"no NUL at all", "abc", "abc"},
      {"invalid bytes", "\xFFx\xC3", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {"exactly at the limit", std::string(kClipboardTextUnits, 'a'), std::string(kClipboardTextUnits, 'a')},
      {"one unit over", std::string(kClipboardTextUnits + 1, 'a'), std::string(kClipboardTextUnits, 'a')},
      {"pair ending at the limit", std::string(kClipboardTextUnits - 2, 'a') + four_byte + "b",
       std::string(kClipboardTextUnits - 2, 'a') + four_byte},
      {"pair split by the limit", std::string(kClipboardTextUnits - 1, 'a') + four_byte,
       std::string(kClipboardTextUnits - 1, 'a') + "\xEF\xBF\xBD"},
  };
  // EXPECT_EQ would print both strings on failure, over a million characters in the limit cases;
  // this prints the case's name instead.
  for (const Case& c : cases) EXPECT_TRUE(clipboard_text_from_utf8(c.bytes) == c.expected) << c.name;
  // Both high bytes are characters in Latin-1 and take two bytes in UTF-8: 0xE9 becomes C3 A9 and
  // 0xFF becomes C3 BF.
  EXPECT_EQ(clipboard_text_from_latin1("caf\xE9\xFF"), "caf\xC3\xA9\xC3\xBF");
  EXPECT_EQ(clipboard_text_from_latin1(std::string(kClipboardTextUnits + 5, 'l')).size(), kClipboardTextUnits);
}

TEST(ClipboardText, ReadsOnlyWhatMayBeRecordedAndNeverWaitsOnABusyClipboard) {
  FakeClipboard clipboard;
  EXPECT_EQ(read_clipboard_text(clipboard), std::nullopt) << "empty";
  clipboard.copy_from_other_program({{"image/bmp", "BM"}});
  EXPECT_EQ(read_clipboard_text(clipboard), std::nullopt) << "only a picture";
  clipboard.copy_from_other_program({{"STRING", "caf\xE9"}, {"text/plain;charset=utf-8", "caf\xC3\xA9!"}});
  EXPECT_EQ(read_clipboard_text(clipboard), "caf\xC3\xA9!") << "UTF-8 preferred to Latin-1";
  clipboard.copy_from_other_program({{"UTF8_STRING", "pw"}, {std::string(kPasswordManagerHint), "secret"}});
  EXPECT_EQ(read_clipboard_text(clipboard), std::nullopt) << "password manager";
  // The target list is counted under "TARGETS", so zero here proves that the hint was found before
  // the text was asked for.
  EXPECT_EQ(clipboard.reads_of("UTF8_STRING"), 0) << "a secret is never even read";
  clipboard.copy_from_other_program({{"UTF8_STRING", "ok"}});
  // Set after the copy, so that the clipboard holds a readable text and the refusals below come
  // from the busy state alone.
  clipboard.set_busy(true);
  EXPECT_EQ(read_clipboard_text(clipboard), std::nullopt);
  EXPECT_EQ(set_clipboard_text(clipboard, "x").error().message, FakeClipboard::busy_error);
  EXPECT_EQ(clipboard.entries(), (std::vector<ClipboardEntry>{{"UTF8_STRING", "ok"}})) << "a failed write changes nothing";
}

TEST(ClipboardText, PutsTextUnderBothUtf8TargetsAsOneOffer) {
  FakeClipboard clipboard;
  const auto before = clipboard.sequence();
  ASSERT_TRUE(set_clipboard_text(clipboard, ""));
  ASSERT_TRUE(set_clipboard_text(clipboard, "a\xFF"));
  const std::vector<ClipboardEntry> expected{{"UTF8_STRING", "a\xEF\xBF\xBD"}, {"text/plain;charset=utf-8", "a\xEF\xBF\xBD"}};
  EXPECT_EQ(clipboard.offers().size(), 2u);
  EXPECT_EQ(clipboard.offers().front().front(), (ClipboardEntry{"UTF8_STRING", ""}));
  EXPECT_EQ(clipboard.entries(), expected);
  // An empty text is an offer like any other, so the two calls move the sequence by two.
  EXPECT_EQ(clipboard.sequence(), before + 2);
  EXPECT_EQ(read_clipboard_text(clipboard), "a\xEF\xBF\xBD");
}

// Builds a DIB of `header` zero bytes with the fields filled in, then `after` filler bytes that
// stand for masks, palette and pixels. The 12-byte core header keeps its depth at offset 10; the
// longer ones keep it at 14, with the compression at 16 and the number of colours used at 32.
std::string dib(std::uint32_t header, std::uint16_t depth, std::uint32_t compression, std::uint32_t used,
                std::size_t after) {
  std::string bytes(header, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int size) {
    // Little-endian, low byte first: a header size of 40 is stored as 28 00 00 00.
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(0, header, 4);
  if (header == 12) {
    put(10, depth, 2);
  } else {
    put(14, depth, 2);
    put(16, compression, 4);
    put(32, used, 4);
  }
  return bytes + std::string(after, '\x7F');
}

TEST(BmpFile, AddsAndRemovesTheFileHeaderWithPixelsAfterThePalette) {
  // The pixels start after the 14-byte file header, the DIB header and any masks or palette. Three
  // masks give 14 + 40 + 12 = 66; 8-bit depth with no colour count means 256 entries of 4 bytes,
  // so 14 + 40 + 1024 = 1078; the core header's two colours take 3 bytes each, so 14 + 12 + 6 =
  // 32.
  struct Case {
    const char* name;
    std::string dib;
    std::optional<std::uint32_t> pixels_at;  // nothing: refused
  } cases[] = {
      {"32-bit", dib(40, 32, 0, 0, 16), 54},
      {"bit fields", dib(40, 32, 3, 0, 12 + 16), 66},
      {"version 5 header", dib(124, 32, 3, 0, 16), 138},
      {"8-bit palette", dib(40, 8, 0, 0, 1024 + 4), 14 + 40 + 1024},
      {"2 colours used", dib(40, 8, 0, 2, 8 + 4), 14 + 40 + 8},
      {"core header", dib(12, 1, 0, 0, 6 + 4), 14 + 12 + 6},
      {"palette longer than the data", dib(40, 8, 0, 0, 10), std::nullopt},
      {"huge colour count", dib(40, 8, 0, 0xFFFFFFFF, 10), std::nullopt},
      {"header too short", std::string("\x28\x00\x00\x00\x01", 5), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto file = bmp_file_from_dib(c.dib);
    ASSERT_EQ(file.has_value(), c.pixels_at.has_value()) << c.name;
    if (!file) continue;
    EXPECT_EQ(file->substr(0, 2), "BM") << c.name;
    EXPECT_EQ(file->size(), c.dib.size() + 14) << c.name;
    // Two bytes of the offset are enough, as the largest expected is 1078. The casts matter where
    // char is signed: 138 would otherwise read as a negative number.
    EXPECT_EQ(static_cast<unsigned char>((*file)[10]) | (static_cast<unsigned char>((*file)[11]) << 8), *c.pixels_at)
        << c.name;
    EXPECT_EQ(dib_from_bmp_file(*file), c.dib) << c.name;
  }
  std::string gap = *bmp_file_from_dib(dib(40, 32, 0, 0, 4));
  // The pixels start at 14 + 40 = 54, so four bytes inserted there move them to 58, which the
  // offset's low byte must then say.
  gap.insert(54, "GAP!");
  gap[10] = 58;
  EXPECT_EQ(dib_from_bmp_file(gap), dib(40, 32, 0, 0, 4)) << "a gap before the pixels is dropped";
  std::string outside = gap;
  // 0xF0 puts the pixels at 240, while the file has 14 + 40 + 4 + 4 = 62 bytes.
  outside[10] = static_cast<char>(0xF0);
  EXPECT_EQ(dib_from_bmp_file(outside), std::nullopt) << "pixels past the end";
  EXPECT_EQ(dib_from_bmp_file("PNG not a bitmap"), std::nullopt);
}

} // namespace
} // namespace pivra
