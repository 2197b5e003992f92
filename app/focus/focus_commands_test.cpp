/*
 * Runs the focus commands through a real CommandTable and a fake application, calling them as the
 * "settings" page and comparing the JSON or the error that comes back. The fixture stores its own
 * coach in the application state, so a test can add usage or look at the session directly and then
 * check what the commands report. Time passes when a test calls advance(), which makes durations
 * exact.
 */
#include "app/focus/focus_commands.h"

#include <gtest/gtest.h>

#include "app/focus/focus_records.h"
#include "app/focus/focus_test_support.h"
#include "app/focus/usage_report.h"
#include "app/shell/shell_test_support.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;
using test::kMinute;

struct FocusCommands : test::FocusWorld {
  test::FakeApp fake;
  CommandTable table;

  FocusCommands() {
    // The state shares the fixture's coach, and it must be in place before the first call because
    // with_coach looks it up each time.
    fake.app->states().manage(std::make_shared<FocusRecords>(FocusRecords{coach}));
    register_focus_commands(table);
  }

  CommandResult call(const std::string& name, Json args = Json::object()) {
    return test::call_async(fake, table, name, std::move(args), "settings");
  }
  // The reply of a call that must succeed.
  std::string reply(const std::string& name, Json args = Json::object()) {
    CommandResult result = call(name, std::move(args));
    // A failure becomes text that is not JSON, so a comparison fails with the sentence in view and
    // read_json yields nothing.
    return result ? result->json : "error: " + result.error().sentence;
  }
  // Asks the coach itself, so a check on the running session does not depend on the status
  // command.
  std::optional<FocusSession> running() { return coach->current_focus_session(); }
};

TEST(FocusCommands, StartFocusArguments) {
  struct Case {
    Json args;
    std::optional<std::string> kind;  // none: refused
    std::uint64_t minutes;
    const char* label;
  };
  const Case cases[] = {
      {Json::object(), "focus", 25, "Focus"},
      {Json{{"isBreak", true}}, "break", 5, "Break"},
      {Json{{"minutes", 240}, {"isBreak", true}}, "break", 240, "Break"},
      {Json{{"label", nullptr}, {"isBreak", nullptr}, {"minutes", nullptr}}, "focus", 25, "Focus"},
      {Json{{"label", "Reading"}, {"isBreak", false}, {"minutes", 50}}, "focus", 50, "Reading"},
  };
  for (const Case& c : cases) {
    // A fresh world for each case keeps the session of one case from influencing the next.
    FocusCommands f;
    auto status = read_json(f.reply("start_focus", c.args), read_focus_status);
    ASSERT_TRUE(status && status->session) << c.args.dump();
    EXPECT_EQ(name_of(status->session->kind), *c.kind) << c.args.dump();
    // Both times are in milliseconds: 25 minutes must give a difference of 25 * 60000 = 1500000.
    EXPECT_EQ(status->session->ends_at - status->session->started_at, c.minutes * kMinute);
    EXPECT_EQ(status->session->label, c.label);
  }

  struct Refusal {
    Json args;
    const char* error;
  };
  // Two different checks refuse these. 0 and 241 are valid unsigned numbers, so they reach the
  // coach and fail its range; -1, 2.5 and "25" are not, so they stop at call.failed() and the
  // coach is never asked.
  const Refusal refusals[] = {
      {Json{{"minutes", 0}}, "minutes must be between 1 and 240"},
      {Json{{"minutes", 241}}, "minutes must be between 1 and 240"},
      {Json{{"minutes", -1}}, "invalid argument \"minutes\""},
      {Json{{"minutes", 2.5}}, "invalid argument \"minutes\""},
      {Json{{"minutes", "25"}}, "invalid argument \"minutes\""},
      {Json{{"label", 5}}, "invalid argument \"label\""},
      {Json{{"isBreak", "yes"}}, "invalid argument \"isBreak\""},
  };
  FocusCommands f;
  ASSERT_TRUE(f.call("start_focus", Json{{"label", "Before"}}));
  for (const Refusal& r : refusals) {
    CommandResult result = f.call("start_focus", r.args);
    ASSERT_FALSE(result) << r.args.dump();
    // rfind with position 0 is a prefix test, so whatever detail follows the argument's name is
    // left open.
    EXPECT_EQ(result.error().sentence.rfind(r.error, 0), 0u) << result.error().sentence;
    EXPECT_EQ(f.running()->label, "Before") << "the running session stays";
  }
}

TEST(FocusCommands, StatusStopUsageAndClear) {
  FocusCommands f;
  // Stopping while nothing runs succeeds and returns the idle status.
  EXPECT_EQ(f.reply("stop_focus"), R"({"session":null,"focused_today_ms":0,"sessions_today":0})");
  ASSERT_TRUE(f.call("start_focus"));
  f.advance(3 * kMinute);
  EXPECT_EQ(f.reply("stop_focus"), R"({"session":null,"focused_today_ms":180000,"sessions_today":1})");
  // This session stays open across the clearing below, and its label tells it apart from the one
  // already stopped.
  ASSERT_TRUE(f.call("start_focus", Json{{"label", "Second"}}));
  f.coach->history().add_app_usage("Editor", 4'000);

  struct Case {
    Json days;
    std::size_t count;
  };
  // The count is clamped rather than refused: 0 becomes 1 and 500 becomes 90, while 7 is kept.
  for (const Case& c : {Case{7, 7}, Case{0, 1}, Case{500, 90}}) {
    auto days = read_json(f.reply("get_usage", Json{{"days", c.days}}), read_day_usage_list);
    ASSERT_TRUE(days);
    ASSERT_EQ(days->size(), c.count);
    // The last entry is today, and it already holds the usage added a moment ago.
    EXPECT_EQ(days->back().date, "2026-03-09");
    EXPECT_EQ(days->back().apps.at("Editor"), 4'000u);
  }
  EXPECT_FALSE(f.call("get_usage")) << "days is required";
  // Text is not converted to a number, even when it spells one.
  EXPECT_FALSE(f.call("get_usage", Json{{"days", "7"}}));

  EXPECT_EQ(f.reply("clear_usage"), "null");
  auto cleared = read_json(f.reply("get_usage", Json{{"days", 7}}), read_day_usage_list);
  ASSERT_TRUE(cleared);
  // Judged by content and not by count, since a cleared day may still be listed without apps or
  // sessions.
  for (const DayUsage& day : *cleared) EXPECT_TRUE(day.apps.empty() && day.sessions.empty()) << day.date;
  auto status = read_json(f.reply("get_focus_status"), read_focus_status);
  ASSERT_TRUE(status);
  // The stopped session counted as 180000 ms before; clearing the history takes it out of today's
  // totals too.
  EXPECT_EQ(status->focused_today_ms, 0u);
  EXPECT_EQ(status->sessions_today, 0u);
  ASSERT_TRUE(status->session) << "the running session is left alone";
  EXPECT_EQ(status->session->label, "Second");
}

TEST(FocusCommands, WeekCompareAndSummaryCard) {
  FocusCommands f;
  // Written after the coach was made, so the comparison has to pick it up from the folder. 4 March
  // falls in the week starting 2 March, while today, 9 March, begins a new week; the two amounts
  // therefore land on different sides.
  write_test_file(f.usage() / "2026-03-04.json", R"({"apps":{"Code":600000}})");
  f.coach->history().add_app_usage("Editor", 60'000);
  EXPECT_EQ(f.reply("get_week_compare"),
            R"({"this_week":{"start":"2026-03-09","days_with_data":1,"focus_ms":0,"sessions":0,"completed":0,)"
            R"("ended_early":0,"distractions":0,"screen_ms":60000,"top_apps":[{"app":"Editor","ms":60000}]},)"
            R"("last_week":{"start":"2026-03-02","days_with_data":1,"focus_ms":0,"sessions":0,"completed":0,)"
            R"("ended_early":0,"distractions":0,"screen_ms":600000,"top_apps":[{"app":"Code","ms":600000}]}})");

  EXPECT_EQ(f.reply("show_usage_summary"), "null");
  f.advance(5'000);
  // Today's total is now 60000 + 60000 = 120000 ms, which the card's title must show as 2m.
  f.coach->history().add_app_usage("Editor", 60'000);
  EXPECT_EQ(f.reply("show_usage_summary"), "null");
  std::vector<Activity> cards = f.store->list();
  ASSERT_EQ(cards.size(), 1u) << "one card, refreshed";
  EXPECT_EQ(cards[0].id, kUsageSummaryCardId);
  EXPECT_EQ(cards[0].title, "Today: 2m on screen");
}

TEST(FocusCommands, ClearReportsAFailedDeletion) {
  FocusCommands f;
  // The inner folder matters: std::filesystem::remove would delete an empty directory without
  // complaint but fails on one with contents.
  std::filesystem::create_directories(f.usage() / "2026-03-01.json" / "inside");  // a folder cannot be removed as a file
  CommandResult result = f.call("clear_usage");
  ASSERT_FALSE(result);
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(result.error().sentence.empty());
}

} // namespace
} // namespace pivra
