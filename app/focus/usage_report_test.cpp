/*
 * Covers week arithmetic, the comparison text, week totals, the two usage cards and the weekly
 * report that appears once per ISO week. Day files are written straight into the test folder,
 * while unsaved time goes through the coach's history, so both sources of a week are exercised.
 * The weekly tests share a world that already has data for the previous week, and they follow two
 * traces of each check: the mark file and the card in the store. The world starts on Monday 9
 * March 2026 at ten.
 */
#include "app/focus/usage_report.h"

#include <gtest/gtest.h>

#include "app/focus/day_key.h"
#include "app/focus/focus_test_support.h"
#include "app/focus/week_dates.h"
#include "app/focus/weekly_report.h"
#include "core/focus/focus_json.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

using test::FocusWorld;
using test::kMinute;

constexpr std::uint64_t kHour = 60 * kMinute;
const std::string kMinus = "\xE2\x88\x92";
const std::string kDot = " \xC2\xB7 ";

// Dereferences without a check, so it takes only valid day keys.
CivilDate date(std::string_view key) { return *parse_day_key(key); }

// Goes around the history and writes the file directly; it is seen because weeks read their past
// days from the folder.
void write_day(const FocusWorld& world, const DayUsage& day) {
  write_test_file(world.usage() / (day.date + ".json"), day_usage_to_json(day));
}

WeekSummary empty_week(std::string start) { return WeekSummary{std::move(start), 0, 0, 0, 0, 0, 0, 0, {}}; }

// The start is arbitrary, as only the distance to the end matters. The planned time equals the
// span even for a session marked as ended early.
FocusRecord record(std::uint64_t span, bool completed, std::uint32_t distractions = 0) {
  return FocusRecord{"Work", 1'000'000, 1'000'000 + span, span, completed, distractions};
}

TEST(WeekDates, MondaysAndIsoWeekKeys) {
  struct Case {
    const char* day;
    const char* monday;
    const char* iso;
  };
  // The ISO year follows the week's Thursday, not the date itself. 1 January 2027 is a Friday
  // whose week began on 28 December 2026 and has its Thursday on 31 December, hence 2026-W53. In
  // the same way 30 December 2024 already belongs to 2025.
  const Case cases[] = {
      {"2026-03-15", "2026-03-09", "2026-W11"},  // Sunday
      {"2026-03-16", "2026-03-16", "2026-W12"},  // Monday
      {"2026-03-09", "2026-03-09", "2026-W11"},
      {"2027-01-01", "2026-12-28", "2026-W53"},
      {"2024-12-30", "2024-12-30", "2025-W01"},
      {"2021-01-03", "2020-12-28", "2020-W53"},
      {"2024-03-01", "2024-02-26", "2024-W09"},  // across a leap day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_key(week_start(date(c.day))), c.monday) << c.day;
    EXPECT_EQ(iso_week_key(date(c.day)), c.iso) << c.day;
  }
  // The week from 26 February 2024 crosses both the leap day, at index 3, and the end of the
  // month.
  const auto keys = week_day_keys(date("2024-02-26"));
  EXPECT_EQ(keys.front(), "2024-02-26");
  EXPECT_EQ(keys[3], "2024-02-29");
  EXPECT_EQ(keys.back(), "2024-03-03");
  // From a Sunday the current week starts on 9 March, so the earlier Mondays are 2 March and then
  // 23 February, nearest first.
  const auto before = previous_week_starts(date("2026-03-15"));
  EXPECT_EQ(day_key(before[0]), "2026-03-02");
  EXPECT_EQ(day_key(before[1]), "2026-02-23");
}

TEST(CompareMinutesText, WholeMinutesWithTheirSign) {
  struct Case {
    std::uint64_t a, b;
    std::string text;
  };
  // The first row is 125 against 60 minutes, a difference of 65. In the second both sides are 30
  // whole minutes although nearly a minute lies between them, and 59,999 ms still counts as zero.
  const Case cases[] = {
      {7'500'000, 3'600'000, "+1h 5m"},
      {1'859'999, 1'800'000, "same"},
      {0, 120'000, kMinus + "2m"},
      {59'999, 0, "same"},
      {3'600'000, 0, "+1h"},
      {0, 0, "same"},
  };
  for (const Case& c : cases) EXPECT_EQ(compare_minutes_text(c.a, c.b), c.text) << c.a << " " << c.b;
}

// Last week (2 to 8 March 2026): two days with data, one of them with only a
// focus record; four programs, one of which drops out of the top three.
TEST(WeekReport, TotalsTopProgramsAndTodayFromMemory) {
  FocusWorld world;
  // Three programs tie at one hour behind Zed. By name Abc and Bcd take the two remaining places
  // and Cab drops out, though its hour stays in the screen total.
  write_day(world, DayUsage{"2026-03-02", {{"Cab", kHour}, {"Abc", kHour}, {"Bcd", kHour}, {"Zed", 90 * kMinute}}, {}});
  write_day(world, DayUsage{"2026-03-05", {}, {record(25 * kMinute, true, 2), record(10 * kMinute, false, 1)}});
  write_day(world, DayUsage{"2026-03-01", {{"Outside", kHour}}, {}});  // the Sunday before
  // A file that cannot be read counts as an empty day, so it must not raise the number of days
  // with data.
  write_test_file(world.usage() / "2026-03-06.json", "{broken");

  const WeekSummary last = build_week_report(*world.coach, date("2026-03-02"));
  // Focus is 25 plus 10 minutes and distractions are 2 plus 1. Screen time is three hours plus 90
  // minutes, or 16,200,000 ms in the JSON below.
  EXPECT_EQ(last, (WeekSummary{"2026-03-02", 2, 35 * kMinute, 2, 1, 1, 3, 4 * kHour + 30 * kMinute,
                               {{"Zed", 90 * kMinute}, {"Abc", kHour}, {"Bcd", kHour}}}));
  EXPECT_EQ(week_summary_to_json(last),
            R"({"start":"2026-03-02","days_with_data":2,"focus_ms":2100000,"sessions":2,"completed":1,"ended_early":1,)"
            R"("distractions":3,"screen_ms":16200000,"top_apps":[{"app":"Zed","ms":5400000},{"app":"Abc","ms":3600000},)"
            R"({"app":"Bcd","ms":3600000}]})");

  // This week holds today: time not yet flushed counts.
  world.coach->history().add_app_usage("Editor", 5 * kMinute);
  // Nothing was flushed, so Editor can only reach this week's total from the day in memory.
  const WeekCompare compare = build_week_compare(*world.coach);
  EXPECT_EQ(compare.this_week, (WeekSummary{"2026-03-09", 1, 0, 0, 0, 0, 0, 5 * kMinute, {{"Editor", 5 * kMinute}}}));
  EXPECT_EQ(compare.last_week, last);
  EXPECT_EQ(build_week_report(*world.coach, date("2025-01-06")), empty_week("2025-01-06")) << "no data: zeros";
}

TEST(UsageSummary, TitleAndSubtitleFromToday) {
  struct Case {
    std::map<std::string, std::uint64_t> apps;
    std::vector<FocusRecord> sessions;
    std::string title;
    std::string subtitle;
  };
  const std::string long_name(40, 'n');
  // The first two rows show that sessions without application time change nothing. In the third,
  // 2, 65, 2 and 1 minutes make 1h 10m; Web is left out as fourth, and Chat precedes Mail at equal
  // time. The row with a session of zero length gets no focus part.
  const Case cases[] = {
      {{}, {}, "Today: <1m on screen", "Nothing recorded yet today"},
      {{}, {record(25 * kMinute, true), record(5 * kMinute, false)}, "Today: <1m on screen", "Nothing recorded yet today"},
      {{{"Mail", 2 * kMinute}, {"Code", 65 * kMinute}, {"Chat", 2 * kMinute}, {"Web", kMinute}},
       {},
       "Today: 1h 10m on screen",
       "Code 1h 5m" + kDot + "Chat 2m" + kDot + "Mail 2m"},
      {{{"Code", kHour}}, {record(25 * kMinute, true)}, "Today: 1h on screen", "Focus 25m" + kDot + "Code 1h"},
      {{{"Code", kHour}}, {record(0, false)}, "Today: 1h on screen", "Code 1h"},
      {{{long_name, kHour}}, {}, "Today: 1h on screen", long_name + " 1h"},
  };
  for (const Case& c : cases) {
    const ActivityInput card = usage_summary_card(DayUsage{"2026-03-09", c.apps, c.sessions});
    EXPECT_EQ(card.title, c.title);
    EXPECT_EQ(card.subtitle, c.subtitle);
  }
  // Names of any length: the subtitle stays within the store's limit.
  const ActivityInput huge =
      usage_summary_card(DayUsage{"2026-03-09", {{std::string(300, 'x'), kHour}, {"y", kMinute}}, {}});
  // The limit counts characters and includes the ellipsis, which is a single character but three
  // bytes; the next check therefore looks at the last three bytes.
  EXPECT_EQ(count_code_points(*huge.subtitle), 240u);
  EXPECT_EQ(huge.subtitle->substr(huge.subtitle->size() - 3), "\xE2\x80\xA6");

  FocusWorld world;
  world.coach->history().add_app_usage(std::string(300, 'x'), kHour);
  // Pushed twice on purpose: the store must end up with one card, which expires 20 seconds after
  // the unchanged clock time.
  build_usage_summary(*world.coach);
  build_usage_summary(*world.coach);
  std::optional<Activity> shown = world.card(kUsageSummaryCardId);
  ASSERT_TRUE(shown) << "accepted by the store";
  EXPECT_EQ(shown->expires_at, test::kMonday10am + 20'000);
  EXPECT_EQ(world.store->list().size(), 1u);
}

TEST(WeekReportCard, TitleAndParts) {
  // The 40-letter name is cut to 27 letters and an ellipsis on this card. Focus fell from 120 to
  // 25 minutes, which gives the 95 minutes shown as 1h 35m.
  WeekSummary last{"2026-03-02", 1, 25 * kMinute, 1, 1, 0, 0, 3 * kHour, {{std::string(40, 'a'), 2 * kHour}, {"Mail", kHour}}};
  WeekSummary before{"2026-02-23", 3, 2 * kHour, 4, 4, 0, 0, 5 * kHour, {}};
  ActivityInput card = week_report_card(last, before);
  EXPECT_EQ(card.title, "Last week: 25m focused in 1 session");
  EXPECT_EQ(card.subtitle, "1 completed, 0 ended early" + kDot + "0 distractions" + kDot + std::string(27, 'a') +
                               "\xE2\x80\xA6 2h, Mail 1h" + kDot + "focus " + kMinus + "1h 35m vs the week before");
  EXPECT_EQ(card.id, kWeekReportCardId);
  EXPECT_EQ(card.ttl, 180);

  // Without sessions the title falls back to screen time. Compared with a week that has no data,
  // the subtitle leaves the comparison out altogether.
  WeekSummary screen_only{"2026-03-02", 2, 0, 0, 0, 0, 0, 90 * kMinute, {{"Web", 90 * kMinute}}};
  EXPECT_EQ(week_report_card(screen_only, empty_week("2026-02-23")).title, "Last week: 1h 30m on screen, no focus sessions");
  EXPECT_EQ(week_report_card(screen_only, empty_week("2026-02-23")).subtitle, "Web 1h 30m");
  // Half a minute more disappears in whole minutes, so the two weeks read as the same.
  WeekSummary same_screen{"2026-02-23", 1, 0, 0, 0, 0, 0, 90 * kMinute + 30'000, {}};
  EXPECT_EQ(week_report_card(screen_only, same_screen).subtitle, "Web 1h 30m" + kDot + "screen time same as the week before");
  WeekSummary more_screen{"2026-02-23", 1, 0, 0, 0, 0, 0, 30 * kMinute, {}};
  EXPECT_EQ(week_report_card(screen_only, more_screen).subtitle, "Web 1h 30m" + kDot + "screen time +1h vs the week before");

  // Compared with itself for a zero difference. It also covers the plural of sessions, the
  // singular of distraction, and a subtitle without a program part when no programs are known.
  WeekSummary many{"2026-03-02", 7, 10 * kHour, 12, 10, 2, 1, 40 * kHour, {}};
  EXPECT_EQ(week_report_card(many, many).title, "Last week: 10h focused in 12 sessions");
  EXPECT_EQ(week_report_card(many, many).subtitle,
            "10 completed, 2 ended early" + kDot + "1 distraction" + kDot + "focus same as the week before");
}

// Monday 9 March 2026 (week 11); last week has data.
struct WeeklyWorld : FocusWorld {
  // 3 March lies in the week before the world's starting date, so a report is due from the first
  // check on.
  WeeklyWorld() { write_day(*this, DayUsage{"2026-03-03", {{"Code", 2 * kHour}}, {record(25 * kMinute, true)}}); }
  std::string mark() const { return read_test_file(usage() / "focus-report.json"); }
  void check(std::uint64_t idle_ms, std::string exe = "/usr/bin/code") {
    check_weekly_report(*coach, ForegroundApp{exe, "", 1, 1}, idle_ms);
  }
};

TEST(WeeklyReport, OncePerWeekWhenTheUserIsThere) {
  WeeklyWorld world;
  // Idle time equal to the limit already counts as away; the check further down passes with one
  // millisecond less.
  world.check(2 * kMinute);  // idle for the default two minutes
  // A lock screen in front holds the report back even with no idle time.
  world.check(0, "/usr/lib/lockapp");
  world.change_focus_settings([](FocusSettings& focus) { focus.weekly_report = false; });
  world.check(0);
  // None of the three refused checks may leave a mark, or this week's report would be used up
  // without having been seen.
  EXPECT_FALSE(std::filesystem::exists(world.usage() / "focus-report.json"));
  EXPECT_FALSE(world.card(kWeekReportCardId));

  world.change_focus_settings([](FocusSettings& focus) { focus.weekly_report = true; });
  check_weekly_report(*world.coach, std::nullopt, 2 * kMinute - 1);  // no window in front does not hold it back
  EXPECT_EQ(world.mark(), R"({"week":"2026-W11"})");
  std::optional<Activity> card = world.card(kWeekReportCardId);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Last week: 25m focused in 1 session");

  // Takes the first card away, so that any card found later must come from a new report.
  world.store->remove(kWeekReportCardId, RemovalReason::dismissed);
  // Six days on it is Sunday 15 March, still week 11, so the mark blocks a second report.
  world.advance(6 * 24 * kHour);  // Sunday, same ISO week
  world.check(0);
  EXPECT_FALSE(world.card(kWeekReportCardId));

  world.advance(24 * kHour);  // Monday of week 12: last week is week 11, which has no data
  world.check(0);
  // The mark moves on to week 12 even though there was nothing to show, and that is what keeps the
  // data added below from bringing up a card.
  EXPECT_EQ(world.mark(), R"({"week":"2026-W12"})");
  EXPECT_FALSE(world.card(kWeekReportCardId)) << "a week without data shows nothing";
  write_day(world, DayUsage{"2026-03-10", {{"Code", kHour}}, {}});
  world.check(0);
  EXPECT_FALSE(world.card(kWeekReportCardId)) << "not again that week, even with data added later";
}

TEST(WeeklyReport, AMarkThatCannotBeReadOrWritten) {
  // Broken JSON, a week of the wrong type and a missing week all count as no mark: the report is
  // shown and the file is replaced by a proper one.
  for (const char* content : {"garbage", R"({"week":5})", R"({"other":"2026-W11"})"}) {
    WeeklyWorld world;
    write_test_file(world.usage() / "focus-report.json", content);
    world.check(0);
    EXPECT_TRUE(world.card(kWeekReportCardId)) << content;
    EXPECT_EQ(world.mark(), R"({"week":"2026-W11"})") << content;
  }

  WeeklyWorld world;
  // A directory under the mark's name makes saving the mark fail while the rest of the usage
  // folder stays usable.
  std::filesystem::create_directories(world.usage() / "focus-report.json");
  testing::internal::CaptureStderr();
  world.check(0);
  world.check(0);
  const std::string log = testing::internal::GetCapturedStderr();
  // No card may appear while the mark cannot be saved, since without it the same report would
  // return at every check.
  EXPECT_FALSE(world.card(kWeekReportCardId));
  // Two checks give two lines, so the second check did try to save again after the first failure.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. The system's reason after the colon is left open.
  EXPECT_EQ(log.rfind("[pivra] could not save the weekly report date: ", 0), 0u) << log;

  std::filesystem::remove(world.usage() / "focus-report.json");
  world.check(0);
  EXPECT_TRUE(world.card(kWeekReportCardId)) << "tried again at the next chance";
}

} // namespace
} // namespace pivra
