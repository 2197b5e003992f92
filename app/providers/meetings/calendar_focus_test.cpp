// Which calendar entries are focus blocks, and the sessions they start:
// length from the time left in the block, once per block, never over a
// running or already recorded focus session.

#include "app/providers/meetings/calendar_focus.h"

#include <gtest/gtest.h>

#include "app/focus/focus_test_support.h"

namespace pivra {
namespace {

using test::FocusWorld;
using test::kMinute;
using test::kMonday10am;

// Four hours after ten o'clock, so blocks start at two in the afternoon.
constexpr std::uint64_t k2pm = kMonday10am + 240 * kMinute;
constexpr std::uint64_t kSecond = 1000;

Occurrence block(std::string title, std::uint64_t start, std::uint64_t end) {
  Occurrence occurrence;
  // The key joins title and start, so two blocks alike in both share one claim. It has to be built
  // before the title is moved away on the next line.
  occurrence.key = "block-" + title + "#" + std::to_string(start);
  occurrence.title = std::move(title);
  occurrence.start = static_cast<std::int64_t>(start);
  occurrence.end = static_cast<std::int64_t>(end);
  return occurrence;
}

TEST(ClassifyEventTitle, FocusPhrasesCountUnlessAMeetingWordFollows) {
  const struct {
    std::string title;
    bool focus;
  } cases[] = {
      {"Focus", true},
      {"Focus time", true},
      {"FOCUS: writing", true},
      {"  focus \t  time ", true},
      {"Deep work", true},
      {"DEEP   WORK", true},
      {"Do not disturb \u2013 report", true},
      {"Focus session", true},
      {"Focus grouping", true},
      {"Focus: 1:1 prep", true},
      {"Focus group", false},
      {"Focus groups", false},
      {"Focus - review", false},
      {"Focus:sync", false},
      {"Deep work sync", false},
      {"Deep work \u2014 call", false},
      {"Focus session with Ana", false},
      {"Focused", false},
      {"Focus2", false},
      {"Focus\u00E9", false},
      {"Team focus time", false},
      {"Deep", false},
      {"Do not", false},
      {"Weekly meeting", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_event_title(block(c.title, k2pm, k2pm + 90 * kMinute)), c.focus) << c.title;
  }
  // The same title counts as focus without a link, so the link alone turns the answer.
  Occurrence with_link = block("Focus time", k2pm, k2pm + 90 * kMinute);
  with_link.link = MeetingLink{"https://example.zoom.us/j/1", "Zoom"};
  EXPECT_FALSE(classify_event_title(with_link));
}

// The minutes of the session the block started, or 0 for none.
std::uint32_t started_minutes(FocusWorld& world) {
  std::optional<FocusSession> session = world.coach->current_focus_session();
  if (!session) return 0;
  EXPECT_EQ(session->kind, SessionKind::focus);
  // Holds only while the clock stands where it stood when the session started, so call this before
  // advancing the world.
  EXPECT_EQ(session->started_at, world.wall->load());
  return static_cast<std::uint32_t>((session->ends_at - session->started_at) / kMinute);
}

// Covers the rounding, the cap and both ends of the start window. Five hours less ten seconds
// rounds up to 300 minutes and is cut to 240; a block without length takes the 25 minutes of the
// settings; exactly ten minutes in is already too late.
TEST(StartFocusFromCalendar, SessionLastsUntilTheBlockEnds) {
  const struct {
    std::string name;
    Occurrence occurrence;
    // The world's clock when the block is handed over, not the start of the block.
    std::uint64_t seen_at;
    std::uint32_t minutes;
  } cases[] = {
      {"at the start", block("Focus time", k2pm, k2pm + 90 * kMinute), k2pm + 10 * kSecond, 90},
      {"seven minutes in", block("Focus time", k2pm, k2pm + 90 * kMinute), k2pm + 7 * kMinute, 83},
      {"a started minute counts", block("Focus time", k2pm, k2pm + 90 * kMinute), k2pm + 7 * kMinute + 1, 83},
      {"eleven minutes in", block("Focus time", k2pm, k2pm + 90 * kMinute), k2pm + 11 * kMinute, 0},
      {"ten minutes in", block("Focus time", k2pm, k2pm + 90 * kMinute), k2pm + 10 * kMinute, 0},
      {"before it", block("Focus time", k2pm, k2pm + 90 * kMinute), k2pm - kSecond, 0},
      {"five hours", block("Deep work", k2pm, k2pm + 300 * kMinute), k2pm + 10 * kSecond, 240},
      {"no length", block("Focus", k2pm, k2pm), k2pm + 10 * kSecond, 25},
      {"already over", block("Focus", k2pm, k2pm + 5 * kMinute), k2pm + 6 * kMinute, 0},
      {"a meeting", block("Focus group", k2pm, k2pm + 90 * kMinute), k2pm + 10 * kSecond, 0},
  };
  for (const auto& c : cases) {
    // A new world for each case, because the coach remembers claimed blocks and the same block
    // appears in several cases.
    FocusWorld world;
    world.set_time(c.seen_at);
    start_focus_from_calendar(*world.coach, c.occurrence);
    EXPECT_EQ(started_minutes(world), c.minutes) << c.name;
    // Without a session there is no label to read, and the optional must not be dereferenced.
    if (c.minutes != 0) {
      EXPECT_EQ(world.coach->current_focus_session()->label, c.occurrence.title) << c.name;
    }
  }

  FocusWorld all_day;
  Occurrence day = block("Focus", k2pm, k2pm + 90 * kMinute);
  // One second after its start this block would otherwise get 90 minutes, so the flag alone is
  // what stops it.
  day.all_day = true;
  all_day.set_time(k2pm + kSecond);
  start_focus_from_calendar(*all_day.coach, day);
  EXPECT_EQ(started_minutes(all_day), 0u);

  FocusWorld switched_off;
  switched_off.change_focus_settings([](FocusSettings& focus) { focus.from_calendar = false; });
  switched_off.set_time(k2pm + kSecond);
  start_focus_from_calendar(*switched_off.coach, block("Focus time", k2pm, k2pm + 90 * kMinute));
  EXPECT_EQ(started_minutes(switched_off), 0u);
}

// Each part uses its own world, since a claim made in one would decide the next. The second tries
// stay within ten minutes of the start, so the window is never the reason for a refusal.
TEST(StartFocusFromCalendar, EachBlockIsHandledOnce) {
  const Occurrence focus_time = block("Focus time", k2pm, k2pm + 90 * kMinute);

  // Seen again on the next pass, after the user stopped its session.
  FocusWorld again;
  again.set_time(k2pm + 10 * kSecond);
  start_focus_from_calendar(*again.coach, focus_time);
  ASSERT_EQ(started_minutes(again), 90u);
  again.coach->stop_focus_session();
  again.advance(15 * kSecond);
  start_focus_from_calendar(*again.coach, focus_time);
  EXPECT_EQ(started_minutes(again), 0u);

  // A session already running at the start keeps the block from starting
  // one, also once that session has ended.
  FocusWorld running;
  // Six minutes from 13:55 last until 14:01, so the session still runs when the block is seen at
  // 14:00:10.
  running.set_time(k2pm - 5 * kMinute);
  ASSERT_TRUE(running.coach->start_focus_session({.minutes = 6, .label = "Writing"}));
  running.set_time(k2pm + 10 * kSecond);
  start_focus_from_calendar(*running.coach, focus_time);
  EXPECT_EQ(running.coach->current_focus_session()->label, "Writing");
  running.coach->stop_focus_session();
  running.advance(15 * kSecond);
  // The stopped session began before the block, so its record does not count against it; the claim
  // made on the first try does.
  start_focus_from_calendar(*running.coach, focus_time);
  EXPECT_EQ(started_minutes(running), 0u);

  // A focus session recorded since the block began.
  FocusWorld recorded;
  // Starts at the very moment the block does, which still counts as since the block began.
  recorded.set_time(k2pm);
  ASSERT_TRUE(recorded.coach->start_focus_session({.minutes = 25}));
  recorded.advance(2 * kMinute);
  recorded.coach->stop_focus_session();
  // Makes sure the two minutes were recorded; without a record the block would start a session and
  // the last check would fail for the wrong reason.
  ASSERT_EQ(recorded.coach->read_focus_status().sessions_today, 1u);
  recorded.advance(10 * kSecond);
  start_focus_from_calendar(*recorded.coach, focus_time);
  EXPECT_EQ(started_minutes(recorded), 0u);

  // A break gives way to the block's session.
  FocusWorld on_break;
  // The five-minute break runs until 14:04, so it is still on when the block is seen.
  on_break.set_time(k2pm - kMinute);
  ASSERT_TRUE(on_break.coach->start_focus_session({.minutes = 5, .kind = SessionKind::break_}));
  on_break.set_time(k2pm + 10 * kSecond);
  start_focus_from_calendar(*on_break.coach, focus_time);
  EXPECT_EQ(started_minutes(on_break), 90u);
}

} // namespace
} // namespace pivra
