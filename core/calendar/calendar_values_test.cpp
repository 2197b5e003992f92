/*
 * Pins down which texts the value readers accept and what they make of them. The tables pair a
 * text with its expected value, where nullopt means refusal, and print the text when a row fails.
 * Expected date-times come from local_at, which counts the clock in seconds after midnight.
 */
#include "core/calendar/calendar_values.h"
#include "core/calendar/calendar_testing.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(ParseDateTimeText, ReadsDatesAndClockTimes) {
  struct Case {
    std::string_view text;
    std::optional<LocalDateTime> expected;
  };
  // Seconds 60 and 99 both fold to 86399, while minute 60 and hour 24 are refused. Year 0 is
  // divisible by 400 and so has a 29 February, which 2023 lacks. A five-digit clock is neither
  // HHMM nor HHMMSS.
  const Case cases[] = {
      {"20240315T090000", local_at(2024, 3, 15, 9 * 3600)},
      {"20240315t0930", local_at(2024, 3, 15, 9 * 3600 + 30 * 60)},
      {"20240315T235960", local_at(2024, 3, 15, 86399)},
      {"20240315T235999", local_at(2024, 3, 15, 86399)},
      {"00000229T000000", local_at(0, 2, 29)},
      {"20240229T120000", local_at(2024, 2, 29, 43200)},
      {"20230229T120000", std::nullopt},
      {"20240230T090000", std::nullopt},
      {"20240315T240000", std::nullopt},
      {"20240315T096000", std::nullopt},
      {"20240315T09000", std::nullopt},
      {"20240315", std::nullopt},
      {"2024031T090000", std::nullopt},
      {"2024-3-1T090000", std::nullopt},
      {"20240315T+90000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date_time_text(c.text), c.expected) << c.text;
}

TEST(ParseDateText, NeedsExactlyEightDigitsOfARealDate) {
  EXPECT_EQ(parse_date_text("20241231"), (CivilDate{2024, 12, 31}));
  EXPECT_FALSE(parse_date_text("20241301"));
  EXPECT_FALSE(parse_date_text("20240100"));
  EXPECT_FALSE(parse_date_text("2024123"));
  EXPECT_FALSE(parse_date_text("202412311"));
  // The length is right at eight bytes, but the leading blank is not a digit: dates are not
  // trimmed.
  EXPECT_FALSE(parse_date_text(" 2024123"));
  EXPECT_EQ(parse_digits("0912", 2), 9u);
  EXPECT_FALSE(parse_digits("+9", 2));
  EXPECT_FALSE(parse_digits("9", 2));
}

TEST(ParseWeekdayAndUntil, AcceptCaseAndTrailingZ) {
  EXPECT_EQ(parse_weekday(" su "), Weekday::sunday);
  EXPECT_EQ(parse_weekday("Mo"), Weekday::monday);
  EXPECT_FALSE(parse_weekday("XX"));
  EXPECT_FALSE(parse_weekday("MON"));
  EXPECT_EQ(parse_until(" 19701025T030000Z "), local_at(1970, 10, 25, 3 * 3600));
  EXPECT_EQ(parse_until("19700329"), local_at(1970, 3, 29));
  EXPECT_EQ(parse_until("19700329z"), local_at(1970, 3, 29));
  EXPECT_FALSE(parse_until("tomorrow"));
}

TEST(ParseUtcOffset, ReadsSignedHoursMinutesAndSeconds) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> expected;
  };
  // +013045 is 3600 + 1800 + 45 = 5445. Fields have no upper limit, so +9999 is read as 356400 +
  // 5940 seconds. Only one sign is taken off, which leaves --0100 with five bytes, a length that
  // is refused.
  const Case cases[] = {
      {"+0100", 3600},   {"-0530", -19800}, {"+013045", 5445}, {"0200", 7200}, {" +0000 ", 0},
      {"+9999", 99 * 3600 + 99 * 60},       {"+1", std::nullopt}, {"+01:00", std::nullopt},
      {"", std::nullopt}, {"--0100", std::nullopt}, {"+01000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_utc_offset(c.text), c.expected) << c.text;
}

} // namespace
} // namespace pivra
