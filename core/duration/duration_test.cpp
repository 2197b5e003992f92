/*
 * Fixes the accepted duration syntax, the exact error messages and the edges of the formatted
 * texts. Most parsing tests are tables of input and expected outcome run through expect_parses,
 * which compares either the milliseconds or the whole message. One test instead walks through the
 * Unicode code points to compare trimming with is_white_space. The rest call the term conversion,
 * the formatters and the sum directly.
 */
#include "core/duration/duration.h"

#include "core/text/unicode.h"

#include <gtest/gtest.h>

#include <variant>

namespace pivra {
namespace {

// Either the milliseconds or the message expected.
struct ParseCase {
  std::string text;
  std::variant<std::uint64_t, Error> expected;
};

// The ASSERT checks guard the reads of the value or error after them. When one fails it leaves
// this helper, so the remaining rows of that table are not run.
void expect_parses(const std::vector<ParseCase>& cases) {
  for (const auto& c : cases) {
    const DurationResult got = parse_duration(c.text);
    if (const auto* ms = std::get_if<std::uint64_t>(&c.expected)) {
      ASSERT_TRUE(got.ok()) << "'" << c.text << "' -> " << got.error().message;
      EXPECT_EQ(*got, *ms) << "'" << c.text << "'";
    } else {
      ASSERT_FALSE(got.ok()) << "'" << c.text << "' -> " << *got;
      EXPECT_EQ(got.error().message, std::get<Error>(c.expected).message) << "'" << c.text << "'";
    }
  }
}

Error err(std::string message) { return Error{std::move(message)}; }

TEST(ParseDuration, BareNumbersAreSeconds) {
  // "2.5e-3" is 2.5 ms and rounds to 3. "-0" passes since negative zero is not below zero, and
  // "1e-400" underflows to 0, while "1e400" overflows to infinity and is refused. "." and "1e" are
  // not bare numbers, so their messages come from the reading of terms.
  expect_parses({
      {"90", std::uint64_t{90000}},
      {"1.5", std::uint64_t{1500}},
      {"0", std::uint64_t{0}},
      {"1e3", std::uint64_t{1000000}},
      {"1E3", std::uint64_t{1000000}},
      {"+5", std::uint64_t{5000}},
      {"5.", std::uint64_t{5000}},
      {".5", std::uint64_t{500}},
      {"2.5e-3", std::uint64_t{3}},
      {"-0", std::uint64_t{0}},
      {"1e-400", std::uint64_t{0}},
      {"-5", err("'-5' is out of range")},
      {"-0.001", err("'-0.001' is out of range")},
      {"inf", err("'inf' is out of range")},
      {"-Infinity", err("'-Infinity' is out of range")},
      {"NaN", err("'NaN' is out of range")},
      {"1e400", err("'1e400' is out of range")},
      {".", err("'.' is missing a unit (s, m, h)")},
      {"1e", err("unknown unit 'e' in '1e'")},
  });
}

TEST(ParseDuration, UnitTableIsClosedAndCaseBlind) {
  // "hour" is not taken as "h" with a rest, because the whole run of letters must match. The
  // message shows the unit in lower case but the full text as typed, as in the "3Seconds" row.
  expect_parses({
      {"5ms", std::uint64_t{5}},
      {"5MS", std::uint64_t{5}},
      {"2s", std::uint64_t{2000}},
      {"2sec", std::uint64_t{2000}},
      {"2SECS", std::uint64_t{2000}},
      {"5M", std::uint64_t{300000}},
      {"5Min", std::uint64_t{300000}},
      {"5mins", std::uint64_t{300000}},
      {"2h", std::uint64_t{7200000}},
      {"2hr", std::uint64_t{7200000}},
      {"2hrs", std::uint64_t{7200000}},
      {"1D", std::uint64_t{86400000}},
      {"1hour", err("unknown unit 'hour' in '1hour'")},
      {"2hours", err("unknown unit 'hours' in '2hours'")},
      {"1minute", err("unknown unit 'minute' in '1minute'")},
      {"3Seconds", err("unknown unit 'seconds' in '3Seconds'")},
      {"1day", err("unknown unit 'day' in '1day'")},
      {"1w", err("unknown unit 'w' in '1w'")},
      {"1y", err("unknown unit 'y' in '1y'")},
  });
}

TEST(ParseDuration, TermsFollowEachOther) {
  // Terms may come in any order and a unit may repeat. A space inside the text is not skipped but
  // ends up in the unit word, as in 'h '. Signs work only for bare numbers, so "+5m" fails
  // although "+5" is fine.
  expect_parses({
      {"1h30m", std::uint64_t{5400000}},
      {"30m1h", std::uint64_t{5400000}},
      {"1m1m", std::uint64_t{120000}},
      {"2m30s", std::uint64_t{150000}},
      {"1.5h", std::uint64_t{5400000}},
      {".5m", std::uint64_t{30000}},
      {"1h 30m", err("unknown unit 'h ' in '1h 30m'")},
      {"5 s", err("unknown unit ' s' in '5 s'")},
      {"10 minutes", err("unknown unit ' minutes' in '10 minutes'")},
      {"1e3s", err("unknown unit 'e' in '1e3s'")},
      {"5X", err("unknown unit 'x' in '5X'")},
      {"5m10", err("'5m10' is missing a unit (s, m, h)")},
      {"1.2.3", err("'1.2.3' is missing a unit (s, m, h)")},
      {"1.2.3m", err("'1.2.3m' is not a valid duration")},
      {"m", err("'m' is not a valid duration")},
      {"-5m", err("'-5m' is not a valid duration")},
      {"+5m", err("'+5m' is not a valid duration")},
      {"5m-1s", err("unknown unit 'm-' in '5m-1s'")},
      {"h5", err("'h5' is not a valid duration")},
  });
}

TEST(ParseDuration, TrimsUnicodeWhiteSpaceButQuotesTheTextAsGiven) {
  // The no-break space literal is split before "5m" because a hex escape takes in all hex digits
  // that follow, and would swallow the 5.
  expect_parses({
      {"  10M  ", std::uint64_t{600000}},
      {"\t5m\n", std::uint64_t{300000}},
      {"\xC2\xA0" "5m\xE3\x80\x80", std::uint64_t{300000}},  // no-break space, ideographic space
      {" 5x ", err("unknown unit 'x' in ' 5x '")},
      {" 5m10 ", err("' 5m10 ' is missing a unit (s, m, h)")},
      {" -5 ", err("' -5 ' is out of range")},
      {"", err("empty duration")},
      {"   ", err("empty duration")},
      {"\t\t", err("empty duration")},
  });
}

// The trim uses its own White_Space table; it must agree with ICU's.
TEST(ParseDuration, TrimsExactlyTheUnicodeWhiteSpace) {
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    // Surrogates are no characters that UTF-8 can encode. Digits and the point are left out
    // because they would join the number: "5" before "1s" gives "51s", which parses without any
    // trimming.
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= '0' && c <= '9') || c == '.') continue;
    std::string text;
    append_utf8(text, c);
    // "1s" is valid by itself, and no other single character on either side keeps it valid, so
    // success means that the character was trimmed.
    const bool at_start = parse_duration(text + "1s").ok();
    const bool at_end = parse_duration("1s" + text).ok();
    ASSERT_EQ(at_start, is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(at_end, is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(ParseDuration, TermLimitAndRounding) {
  // 1000000000000 seconds is exactly 1e15 ms and still allowed. 11574075 days is 1000000080000000
  // ms and just over. Rounding happens per term before the sum, so two terms of 0.5 ms give 2 and
  // not 1.
  expect_parses({
      {"1000000000000", std::uint64_t{1000000000000000}},
      {"1000000000001", err("'1000000000001' is out of range")},
      {"1000000000000000ms", std::uint64_t{1000000000000000}},
      {"1000000000000001ms", err("'1000000000000001ms' is out of range")},
      {"11574d", std::uint64_t{999993600000}},
      {"11574075d", err("'11574075d' is out of range")},
      // Each term is checked on its own; the sum is not.
      {"1000000000000s1000000000000s", std::uint64_t{2000000000000000}},
      {"0.5ms", std::uint64_t{1}},
      {"0.4ms", std::uint64_t{0}},
      {"2.5ms", std::uint64_t{3}},
      {"0.0015", std::uint64_t{2}},
      {"0.5ms0.5ms", std::uint64_t{2}},
  });
}

TEST(DurationTerm, RefusesWhatIsNotAFiniteNonNegativeAmount) {
  EXPECT_EQ(*duration_term_ms(-0.0, 1000, "x"), 0u);
  EXPECT_EQ(*duration_term_ms(1e12, 1000, "x"), 1000000000000000u);
  // Near 1e12 doubles lie about 0.0001 apart, so the added 0.001 survives and the product ends up
  // about 1 ms over the limit.
  EXPECT_EQ(duration_term_ms(1e12 + 0.001, 1000, "t").error().message, "'t' is out of range");
  // The product overflows to infinity, though both factors are finite.
  EXPECT_EQ(duration_term_ms(1e308, 1e308, "t").error().message, "'t' is out of range");
}

TEST(FormatDuration, Boundaries) {
  // The last row is the largest 64-bit value, which shows that no step of the formatting
  // overflows. 59999 stays "59s" since the remainder is cut.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0ms"},           {999, "999ms"},         {1000, "1s"},
      {59999, "59s"},       {60000, "1m 00s"},      {61500, "1m 01s"},
      {3599999, "59m 59s"}, {3600000, "1h 00m"},    {5400000, "1h 30m"},
      {90061000, "25h 01m"}, {18446744073709551615u, "5124095576030h 25m"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(format_duration(ms), text) << ms;
}

TEST(FormatHoursMinutes, Boundaries) {
  // 3659999 ms is one millisecond short of 1h 1m and still shows "1h"; the minute appears at
  // 3660000.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "<1m"},       {59999, "<1m"},       {60000, "1m"},          {3599999, "59m"},
      {3600000, "1h"},  {3659999, "1h"},      {3660000, "1h 1m"},     {5400000, "1h 30m"},
      {86400000, "24h"}, {90061000, "25h 1m"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(format_hours_minutes(ms), text) << ms;
}

TEST(TotalMs, AddsEveryApplication) {
  EXPECT_EQ(total_ms({}), 0u);
  EXPECT_EQ(total_ms({{"Editor", 60000}, {"Browser", 1500}}), 61500u);
}

} // namespace
} // namespace pivra
