#include "core/text/clip_line.h"

#include <gtest/gtest.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

TEST(ClipLine, SqueezesControlsAndCuts) {
  struct Case {
    std::string text;
    std::size_t limit;
    ControlChars controls;
    std::string expected;
  };
  const std::string long_text(300, 'x');
  const Case cases[] = {
      {"one\x01two   three", 100, ControlChars::to_space, "one two three"},
      {"one\x01two   three", 100, ControlChars::drop, "onetwo three"},
      {"  \t lead and trail \n ", 100, ControlChars::to_space, "lead and trail"},
      {"\x07Pixel\xC2\x85 8", 100, ControlChars::to_space, "Pixel 8"},
      {"\x01\x02\x03", 100, ControlChars::to_space, ""},
      {long_text, 110, ControlChars::to_space, std::string(109, 'x') + "\xE2\x80\xA6"},
      {std::string(110, 'x'), 110, ControlChars::to_space, std::string(110, 'x')},
      {"caf\xC3\xA9 au lait", 5, ControlChars::to_space, "caf\xC3\xA9\xE2\x80\xA6"},
      {"bad \xFF byte", 100, ControlChars::to_space, "bad \xEF\xBF\xBD byte"},
      {"anything", 0, ControlChars::to_space, ""},
      // Dropped controls do not count towards the limit, wherever they stand.
      {"ab" + std::string(300, '\x01') + "c", 3, ControlChars::drop, "abc"},
      {"ab" + std::string(300, '\x01') + "cd", 3, ControlChars::drop, "ab\xE2\x80\xA6"},
      {"x" + std::string(100000, ' ') + "y", 3, ControlChars::to_space, "x y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clip_line(c.text, c.limit, c.controls), c.expected) << c.text;
    EXPECT_LE(count_code_points(clip_line(c.text, c.limit, c.controls)), c.limit);
  }
}

TEST(TruncateWithEllipsis, CutsCharactersNotBytesAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"YouTube Music", 40, "YouTube Music"},
      {std::string(40, 'a'), 40, std::string(40, 'a')},
      {std::string(41, 'a'), 40, std::string(39, 'a') + "\xE2\x80\xA6"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xE2\x80\xA6"},  // é é é
      {"  two  spaces\t", 40, "  two  spaces\t"},              // white space and controls stay
      {"x", 1, "x"},
      {"xy", 1, "\xE2\x80\xA6"},
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_with_ellipsis(c.text, c.limit), c.expected) << c.text;
}

} // namespace
} // namespace pivra
