/*
 * Checks local day arithmetic and the life of the per-day usage history against real files in a
 * test folder. Most tests build a FocusWorld, move its clock, add time or sessions through the
 * coach's history, and then compare the exact text of the day files or the lists read back. The
 * clock decides which day an addition belongs to, so set_time has to come before the call it is
 * meant to affect. The remaining tests work on day keys and on pruning a bare folder, without a
 * coach.
 */
#include "app/focus/usage_history.h"

#include <gtest/gtest.h>

#include "app/focus/day_key.h"
#include "app/focus/focus_test_support.h"
#include "core/focus/focus_json.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

using test::FocusWorld;

// Returns the raw text, so callers compare the exact bytes written: field order, absence of blanks
// and the empty sessions array included.
std::string day_file(const FocusWorld& world, std::string_view key) {
  return read_test_file(world.usage() / (std::string(key) + ".json"));
}

// Both changes of the Berlin clock in 2024 are covered, since adding 24 hours to a midnight there
// misses the next one by an hour.
TEST(DayKeys, LocalMidnightDecidesTheDayAlsoOnShortAndLongDays) {
  auto berlin = named_local_zone("Europe/Berlin");
  // Stops the test here when the zone cannot be loaded, because the loop below dereferences it.
  ASSERT_TRUE(berlin);
  struct Case {
    std::uint64_t at;
    const char* key;
  };
  // The instants come in pairs one second apart, 23:59:59 and the midnight after it. From
  // 1711839600000 to 1711922400000 is 82,800,000 ms, which is 23 hours; the October day spans
  // 90,000,000 ms, which is 25.
  const Case cases[] = {
      {1711839599000, "2024-03-30"},  // 23:59:59 CET
      {1711839600000, "2024-03-31"},  // midnight: a day of 23 hours begins
      {1711922399000, "2024-03-31"},  // 23:59:59 CEST, 23 hours later
      {1711922400000, "2024-04-01"},
      {1729979999000, "2024-10-26"},
      {1729980000000, "2024-10-27"},  // a day of 25 hours begins
      {1730069999000, "2024-10-27"},  // 23:59:59 CET, 25 hours later
      {1730070000000, "2024-10-28"},
  };
  for (const Case& c : cases) EXPECT_EQ(today_key(c.at, *berlin), c.key) << c.at;

  EXPECT_EQ(day_key_before("2026-03-01", 1), "2026-02-28");
  EXPECT_EQ(day_key_before("2024-03-01", 1), "2024-02-29");
  // 31 March is the 90th day of 2026, so going back 90 days lands on the last day of 2025. The
  // prune test below relies on the same pair of dates.
  EXPECT_EQ(day_key_before("2026-03-31", 90), "2025-12-31");
  // A month 13 and a month without its leading zero both give no key, rather than being normalized
  // to some nearby date.
  EXPECT_EQ(day_key_before("2026-13-01", 1), std::nullopt);
  EXPECT_EQ(day_key_before("2026-3-1", 1), std::nullopt);
  for (const char* name : {"2026-03-09.json", "0999-01-31.json"}) EXPECT_TRUE(is_day_file(name)) << name;
  // The name must be a real date followed by exactly ".json": an impossible day, upper case, a
  // further suffix or any extra character rules it out. Pruning and clearing depend on this to
  // leave other files alone.
  for (const char* name : {"2026-02-30.json", "2026-03-09.JSON", "2026-03-09.json.tmp", "focus-session.json",
                           "2026-03-09", "x2026-03-09.json", "2026-03-09 .json"}) {
    EXPECT_FALSE(is_day_file(name)) << name;
  }
}

TEST(UsageHistory, RollsOverAtLocalMidnight) {
  FocusWorld world;
  // Two seconds are added with three left before midnight, so all of this time belongs to 30
  // March.
  world.set_time(1711839599000 - 2'000);  // 23:59:57 on 30 March, Berlin
  world.start();
  UsageHistory& history = world.coach->history();
  history.add_app_usage("Editor", 2'000);
  world.set_time(1711839600000 + 1'000);  // 00:00:01 on the 23-hour day
  // The first call after midnight triggers the roll-over: the old day is saved, and this second is
  // counted on the new one. No flush is called in between, so the file checked next can only come
  // from the roll-over.
  history.add_app_usage("Editor", 1'000);
  EXPECT_EQ(day_file(world, "2024-03-30"), R"({"date":"2024-03-30","apps":{"Editor":2000},"sessions":[]})")
      << "the dirty day is written when the clock leaves it";
  DayUsage today = history.read_today_usage();
  EXPECT_EQ(today.date, "2024-03-31");
  EXPECT_EQ(today.apps, (std::map<std::string, std::uint64_t>{{"Editor", 1'000}}));

  // A session recorded right after the next midnight (23 hours on): the
  // dirty time goes to its own day, the record to the new one.
  world.set_time(1711922400000 + 500);
  // The session runs for 40 minutes up to midnight, yet it counts for 1 April, because the day is
  // chosen by the clock when it is recorded and not by its start time.
  history.record_focus_session(FocusRecord{"Late", 1711920000000, 1711922400000, 2'400'000, true, 0});
  EXPECT_EQ(day_file(world, "2024-03-31"), R"({"date":"2024-03-31","apps":{"Editor":1000},"sessions":[]})");
  auto april = read_json(day_file(world, "2024-04-01"), read_day_usage);
  ASSERT_TRUE(april);
  EXPECT_TRUE(april->apps.empty());
  ASSERT_EQ(april->sessions.size(), 1u);
  EXPECT_EQ(april->sessions[0].label, "Late");

  // The clock set back a day reads that day from its file and goes on.
  world.set_time(1711922400000 - 3'600'000);
  // One hour before midnight it is 31 March again. Its file already holds one second of Editor,
  // and Mail must join that entry instead of starting from an empty day.
  history.add_app_usage("Mail", 10);
  EXPECT_EQ(history.read_today_usage().apps,
            (std::map<std::string, std::uint64_t>{{"Editor", 1'000}, {"Mail", 10}}));
}

TEST(UsageHistory, ListsDaysOldestFirstWithTodayFromMemory) {
  FocusWorld world;
  write_test_file(world.usage() / "2026-03-08.json", R"({"date":"1999-01-01","apps":{"Browser":5},"extra":1})");
  // A complete object followed by another value is rejected as a whole, so not even the readable
  // Browser time survives.
  write_test_file(world.usage() / "2026-03-07.json", R"({"apps":{"Browser":5}} {})");
  write_test_file(world.usage() / "2026-03-06.json",
                  R"({"sessions":[{"label":"x","started_at":1,"ended_at":2,"planned_ms":1,"distractions":0}]})");
  write_test_file(world.usage() / "2026-03-05.json", R"({"apps":{"Browser":5)");
  // Leaving this time unflushed shows that the last listed day is taken from memory, as no file
  // for 9 March was written here.
  world.coach->history().add_app_usage("Editor", 700);  // not flushed

  struct Case {
    std::uint32_t asked;
    std::size_t days;
    const char* first;
  };
  // Zero is raised to one day and 1000 is lowered to 90. Today is included in the count, so 90
  // days start 89 days back, on 10 December.
  for (const Case& c : {Case{0, 1, "2026-03-09"}, Case{7, 7, "2026-03-03"}, Case{90, 90, "2025-12-10"},
                        Case{1000, 90, "2025-12-10"}}) {
    std::vector<DayUsage> days = world.coach->history().list_usage_days(c.asked);
    ASSERT_EQ(days.size(), c.days) << c.asked;
    EXPECT_EQ(days.front().date, c.first) << c.asked;
    EXPECT_EQ(days.back().date, "2026-03-09") << c.asked;
    EXPECT_EQ(days.back().apps.at("Editor"), 700u) << c.asked;
  }
  // Seven days run from 3 to 9 March, so index 5 is 8 March and index 0 is 3 March.
  std::vector<DayUsage> week = world.coach->history().list_usage_days(7);
  EXPECT_EQ(week[5], (DayUsage{"2026-03-08", {{"Browser", 5}}, {}})) << "the file's own date is replaced";
  EXPECT_EQ(week[4], DayUsage{"2026-03-07"}) << "a second value: empty";
  EXPECT_EQ(week[3], DayUsage{"2026-03-06"}) << "a record without completed: empty";
  EXPECT_EQ(week[2], DayUsage{"2026-03-05"}) << "cut short: empty";
  EXPECT_EQ(week[0], DayUsage{"2026-03-03"}) << "no file";
}

TEST(UsageHistory, AnInvalidFileOfTodayIsReplacedAtTheNextSave) {
  FocusWorld world;
  // A negative time is not a valid amount. The entry must be dropped on loading, so that the next
  // save holds only the new Editor time.
  write_test_file(world.usage() / "2026-03-09.json", R"({"apps":{"Browser":-5}})");
  world.start();
  world.coach->history().add_app_usage("Editor", 1'500);
  world.coach->history().flush_usage_history();
  EXPECT_EQ(day_file(world, "2026-03-09"), R"({"date":"2026-03-09","apps":{"Editor":1500},"sessions":[]})");
  // Saving goes through a temporary sibling file, and none may remain once the day is in place.
  EXPECT_TRUE(temporary_files_in(world.usage()).empty());
}

TEST(UsageHistory, PruneKeepsNinetyDaysBackAndEverythingElse) {
  TempFolder usage;
  // Everything here must survive: a day exactly 90 days back, today, files of other kinds, an
  // impossible month, and an old day's name with a further suffix.
  const char* kept[] = {"2025-12-31.json", "2026-03-31.json", "focus-session.json", "focus-report.json", "notes.txt",
                        "2026-13-01.json", "2025-01-01.json.tmp"};
  for (const char* name : kept) write_test_file(usage / name, "{}");
  // At 91 days back this is the newest date that must go, one day past the kept 2025-12-31.
  write_test_file(usage / "2025-12-30.json", "{}");
  write_test_file(usage / "2024-06-01.json", "{}");
  prune_day_files(usage.path(), "2026-03-31");
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(usage / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(usage / "2025-12-30.json"));
  EXPECT_FALSE(std::filesystem::exists(usage / "2024-06-01.json"));
  prune_day_files(usage.path() / "missing", "2026-03-31");  // nothing to list: nothing happens
}

TEST(UsageHistory, ClearDeletesOnlyDayFiles) {
  FocusWorld world;
  for (const char* name : {"2026-03-09.json", "2026-03-01.json", "focus-session.json", "focus-report.json",
                           "2026-03-02.json.tmp"}) {
    write_test_file(world.usage() / name, "{}");
  }
  // Puts unsaved time in memory as well, so the checks after the clear also prove that it was
  // dropped and can no longer be flushed.
  world.coach->history().add_app_usage("Editor", 10);
  ASSERT_TRUE(world.coach->history().clear_usage_history());
  EXPECT_FALSE(std::filesystem::exists(world.usage() / "2026-03-09.json"));
  EXPECT_FALSE(std::filesystem::exists(world.usage() / "2026-03-01.json"));
  for (const char* name : {"focus-session.json", "focus-report.json", "2026-03-02.json.tmp"}) {
    EXPECT_TRUE(std::filesystem::exists(world.usage() / name)) << name;
  }
  // Today keeps its date but loses its contents, and nothing is left marked as unsaved.
  EXPECT_EQ(world.coach->history().read_today_usage(), DayUsage{"2026-03-09"});
  EXPECT_FALSE(world.coach->history().dirty());
}

// The usage folder is a file for a while (a full disk behaves the same):
// nothing added meanwhile is lost once writing works again.
TEST(UsageHistory, FailedSavesAreWrittenByTheNextFlush) {
  FocusWorld world;
  UsageHistory& history = world.coach->history();
  // A regular file where the folder belongs makes creating the folder, and with it every save,
  // fail until it is removed.
  write_test_file(world.data / "usage", "in the way");

  // Captures the messages of the expected failures, so that their number, order and wording can be
  // compared below.
  testing::internal::CaptureStderr();
  history.add_app_usage("Editor", 1'000);
  history.flush_usage_history();
  history.record_focus_session(FocusRecord{"Deep", test::kMonday10am - 1'500'000, test::kMonday10am, 1'500'000, true, 0});
  // Comes on top of the 1,000 ms whose flush failed, so 9 March must end up with 1,500 ms.
  history.add_app_usage("Editor", 500);
  history.flush_usage_history();
  // The day ends while it cannot be written: it is kept aside.
  world.set_time(test::kMonday10am + 14 * 3'600'000);  // Tuesday 00:00
  history.add_app_usage("Mail", 300);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[pivra] could not save usage history: Not a directory\n"
            "[pivra] could not save focus history: Not a directory\n"
            "[pivra] could not save usage history: Not a directory\n")
      << "one line per failure";
  EXPECT_EQ(history.list_usage_days(2)[0].apps.at("Editor"), 1'500u) << "the unsaved day is still listed";

  std::filesystem::remove(world.data / "usage");
  // A single flush has to write both the day kept aside and the current one; the two file checks
  // that follow cover one each.
  history.flush_usage_history();
  EXPECT_EQ(day_file(world, "2026-03-09"),
            R"({"date":"2026-03-09","apps":{"Editor":1500},"sessions":[{"label":"Deep","started_at":1773045300000,)"
            R"("ended_at":1773046800000,"planned_ms":1500000,"completed":true,"distractions":0}]})");
  EXPECT_EQ(day_file(world, "2026-03-10"), R"({"date":"2026-03-10","apps":{"Mail":300},"sessions":[]})");
  EXPECT_FALSE(history.dirty());
}

} // namespace
} // namespace pivra
