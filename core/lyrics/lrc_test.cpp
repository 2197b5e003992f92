/*
 * Covers the time tag parser alone, then whole texts, then the size limit. The first two tests are
 * tables of input and exact result, with refused tags next to accepted ones. The last builds a
 * million tags in front of a short and a long text to show that the limit depends on the bytes
 * held and not on the number of tags.
 */
#include "core/lyrics/lrc.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// "1:02:50" gives 60000 + 2000 + 500 = 62500, the second colon acting as the point. The largest
// accepted tag is 599999999 ms.
TEST(Lrc, TimeTags) {
  const struct {
    std::string_view tag;
    std::optional<std::uint64_t> ms;
  } cases[] = {
      {"01:02.5", 62500},   {"01:02.50", 62500}, {"01:02.505", 62505}, {"01:02.5059", 62505},
      {"01:02", 62000},     {"1:02:50", 62500},  {" 9999:59.999 ", 599999999},
      {"01:60.00", std::nullopt}, {"12345:00", std::nullopt}, {"01:02.", std::nullopt},
      {"+1:02", std::nullopt},    {"01:2x", std::nullopt},    {"ar:Someone", std::nullopt},
      {"", std::nullopt},         {"1:002", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lrc_time_tag(c.tag), c.ms) << c.tag;
}

// Subtracting the lowest 64-bit offset adds 9223372036854775808 to 599999999. The sum no longer
// fits a signed 64-bit number but does fit the unsigned time.
TEST(Lrc, LinesTagsOffsetsAndOrder) {
  const struct {
    std::string_view text;
    std::vector<Line> lines;
  } cases[] = {
      {"[00:10.00][00:50.00]Chorus", {{10000, "Chorus"}, {50000, "Chorus"}}},
      {"[00:05.00]", {{5000, ""}}},
      {"[ar:Someone]\n[ti:Song]\nno tags", {}},
      {"[offset:+500]\n[00:01.00]a\n[00:02.00]b", {{500, "a"}, {1500, "b"}}},
      {"[00:01.00]a\n[offset:-500]", {{1500, "a"}}},  // the last offset counts, for lines above it too
      {"[OFFSET: ++500 ]\n[00:00.20]a", {{0, "a"}}},
      {"[offset:+-5]\n[offset:x]\n[00:01.00]a", {{1005, "a"}}},
      {"[offset:99999999999999999999]\n[00:01.00]a", {{1000, "a"}}},  // past 64 bits: not read
      {"[offset:-9223372036854775808]\n[9999:59.999]a", {{9223372037454775807ull, "a"}}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[00:01.00]a\r\n[00:02.00]b\r\n", {{1000, "a"}, {2000, "b"}}},
      {"[00:03.00]c\n[00:01.00]a\n[00:03.00]c2\n[00:02.00]b",
       {{1000, "a"}, {2000, "b"}, {3000, "c"}, {3000, "c2"}}},
      {"[00:10.00]<00:10.50>Hello  <00:11.00>world <b>", {{10000, "Hello world <b>"}}},
      {"[00:01.00][offset:100] hello", {{1000, "[offset:100] hello"}}},
      {"  [00:01.00]   spaced   out  ", {{1000, "spaced out"}}},
      {"[00:01.00", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lrc_lines(c.text), c.lines) << c.text;
}

TEST(Lrc, HostileTextStaysBounded) {
  std::string tags;
  for (int i = 0; i < 1'000'000; ++i) tags += "[00:01.00]";
  std::vector<Line> many = lrc_lines(tags + "x");
  // Each line costs 1 + 48 bytes, 49,000,000 in all, which is below the limit of 67,108,864, so
  // none may be dropped.
  EXPECT_EQ(many.size(), 1'000'000u);

  // The same tags before a long text would copy it a million times.
  std::vector<Line> bounded = lrc_lines(tags + std::string(4096, 'y'));
  std::size_t held = 0;
  for (const Line& line : bounded) held += line.text.size() + kLrcLineCost;
  EXPECT_LE(held, kMaxLrcBytes);
  // An empty result would also satisfy the upper limit, so this makes sure that lines up to the
  // limit are kept.
  EXPECT_GT(bounded.size(), 1000u);
}

} // namespace
} // namespace pivra
