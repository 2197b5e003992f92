#include "core/text/unicode.h"
#include "core/text/words.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace pivra {
namespace {

TEST(Unicode, DecodeRefusesMalformedSequences) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},                  // é
      {"\xF0\x9F\x98\x80", true},          // emoji
      {"\xC0\xAF", false},                 // overlong '/'
      {"\xED\xA0\x80", false},             // surrogate
      {"\xF4\x90\x80\x80", false},         // above U+10FFFF
      {"\xE2\x82", false},                 // cut short
      {"\x80", false},                     // lone continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8(c.text).has_value(), c.valid) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
  }
}

TEST(Unicode, SanitizeReplacesEachBadSubpart) {
  EXPECT_EQ(sanitize_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(sanitize_utf8("\xE2\x82" "x"), "\xEF\xBF\xBD" "x");
  EXPECT_EQ(sanitize_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
}

TEST(Unicode, CutsNeverSplitCharacters) {
  std::string four_byte = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
  EXPECT_EQ(cut_to_code_points(four_byte, 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(cut_to_code_points("abc", 5), "abc");
  EXPECT_EQ(cut_to_bytes(four_byte, 5), "\xF0\x9F\x98\x80");
  EXPECT_EQ(cut_to_bytes(four_byte, 3), "");
  EXPECT_EQ(count_code_points(four_byte), 2u);
}

TEST(Unicode, WhiteSpaceIsTheUnicodeProperty) {
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_TRUE(is_white_space(U'\u0085'));
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero width space is not White_Space
  EXPECT_EQ(trim_white_space("\u3000 a b\t\n"), "a b");
  EXPECT_TRUE(is_blank(" \u2003\u00A0"));
}

TEST(Unicode, WhiteSpaceAndControlTablesAgreeWithIcu) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(is_white_space(c), static_cast<bool>(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)))
        << static_cast<unsigned>(c);
    ASSERT_EQ(is_control(c), u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR) << static_cast<unsigned>(c);
  }
}

TEST(Unicode, ClassesAndCaseMapping) {
  EXPECT_TRUE(is_alphanumeric(U'\u00E9'));
  EXPECT_TRUE(is_numeric(U'\u00BD'));  // ½ is No
  EXPECT_FALSE(is_alphanumeric(U'-'));
  EXPECT_TRUE(is_control(U'\x1B'));
  EXPECT_EQ(to_lower("ÄBC \u0130"), "äbc i\u0307");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(ascii_lower("C:\\Tools\\ÄPivra.EXE"), "c:\\tools\\Äpivra.exe");
}

TEST(Unicode, SplitsAtRunsOfWhiteSpace) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(split_at_white_space("\u3000 one\ttwo\u00A0\n three  "), (Words{"one", "two", "three"}));
  EXPECT_EQ(split_at_white_space("a b c d", 2), (Words{"a", "b"}));
  EXPECT_EQ(split_at_white_space("x\xFF\xC3 y"), (Words{"x\xFF\xC3", "y"}));  // broken bytes stay in their word
  EXPECT_EQ(split_at_white_space(" \n"), Words{});
}

} // namespace
} // namespace pivra
