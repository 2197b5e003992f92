// Clock texts in a named zone, the card id and the join button.

#include "app/providers/meetings/meeting_cards.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The offsets are elapsed time, so from the third row on the clock reads one hour more than the
// hours added: two hours after midnight is 03:00, and 9 h 5 min is 10:05. The last row, one
// millisecond before the next minute, shows that seconds are dropped.
TEST(MeetingTimeText, BothClocksInTheLocalZone) {
  const auto new_york = named_local_zone("America/New_York");
  ASSERT_TRUE(new_york);
  // 2024-03-10, the night New York moves its clocks forward at 02:00.
  constexpr std::int64_t kMidnight = 1710046800000;  // 00:00 EST
  constexpr std::int64_t kHour = 3600000;
  const struct {
    std::int64_t ms;
    std::string h24;
    std::string h12;
  } cases[] = {
      {kMidnight, "00:00", "12:00 AM"},
      {kMidnight + kHour + 59 * 60000, "01:59", "1:59 AM"},
      {kMidnight + 2 * kHour, "03:00", "3:00 AM"},  // summer time from here
      {kMidnight + 9 * kHour + 5 * 60000, "10:05", "10:05 AM"},
      {kMidnight + 11 * kHour, "12:00", "12:00 PM"},
      {kMidnight + 12 * kHour + 5 * 60000, "13:05", "1:05 PM"},
      {kMidnight + 22 * kHour + 59 * 60000 + 59999, "23:59", "11:59 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(meeting_time_text(c.ms, true, *new_york), c.h24) << c.ms;
    EXPECT_EQ(meeting_time_text(c.ms, false, *new_york), c.h12) << c.ms;
  }
  // An instant too far off to have a local time gives an empty text rather than a wrong one.
  EXPECT_EQ(meeting_time_text(INT64_MAX, true, *new_york), "");
  EXPECT_EQ(meeting_time_range(kMidnight, kMidnight + kHour, true, *new_york), "00:00\u201301:00");
  // Equal start and end give the start alone, with no dash.
  EXPECT_EQ(meeting_time_range(kMidnight, kMidnight, false, *new_york), "12:00 AM");
}

TEST(MeetingCards, IdAndJoinButton) {
  // Literal ids, not calls to stable_id, so a change in the hashing shows up here.
  EXPECT_EQ(meeting_card_id(""), "pivra.meeting.cbf29ce484222325");
  EXPECT_EQ(meeting_card_id("abc"), "pivra.meeting.e71fa2190541574b");

  Occurrence occurrence;
  occurrence.title = "Sync";
  EXPECT_EQ(meeting_join_action(occurrence), std::nullopt);
  occurrence.link = MeetingLink{"https://meet.google.com/abc-defg-hij", "Google Meet"};
  EXPECT_EQ(meeting_join_action(occurrence),
            (std::vector<Action>{{"join", "Join Google Meet", "https://meet.google.com/abc-defg-hij", true}}));
  // The cut counts characters: the label keeps 24 code points, which take 25 bytes because of the
  // Ü.
  occurrence.link->provider = "Conferencing \u00DCber Service Deluxe";
  EXPECT_EQ(meeting_join_action(occurrence)->at(0).label, "Join Conferencing \u00DCber S");
}

} // namespace
} // namespace pivra
