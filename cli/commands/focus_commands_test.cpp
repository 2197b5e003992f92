// `pivra focus`, `pivra usage` and `pivra status` of the real program
// against the API test host, which runs the focus coach on its data folder.

#include <regex>

#include <gtest/gtest.h>

#include "cli/api/api_client.h"
#include "cli/api/test_process.h"
#include "cli/commands/command_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra::cli {
namespace {

using test::TestHost;

// The time left, and how long a stopped session ran, change from run to run.
std::string without_time_left(const std::string& text) {
  // Matches only a time with both minutes and seconds, such as " 24m 59s left".
  static const std::regex left(R"( \d+m \d+s left)");
  // The set holds no full stop, so the match ends at the first one after the time and the "Today:
  // ..." part stays to be compared.
  static const std::regex ran(R"( after [0-9hms ]+\.)");
  return std::regex_replace(std::regex_replace(text, left, " # left"), ran, " after #.");
}

TEST(FocusCommand, StartsShowsAndStopsThroughTheApplication) {
  TestHost host;
  const ApiClient client = client_of(host);
  struct Case {
    std::vector<std::string> args;
    const char* out;
    std::optional<std::uint64_t> minutes;  // of the session running afterwards
    const char* label;
  };
  // The rows share one host and run in order, each building on the session the one before left
  // behind: "status" shows what the first row started, and the last "stop" finds nothing running.
  // 90s is rounded up to 2 minutes. "stop now" is a label, since "stop" is a keyword only when it
  // stands alone, and its session gets 25 minutes though no length was given. "STOP" shows that
  // case does not matter.
  const Case cases[] = {
      {{"focus", "25m", "Deep", "work"},
       "Focusing on Deep work \xC2\xB7 # left \xC2\xB7 0 distractions\nToday: <1m focused in 0 sessions.\n", 25, "Deep work"},
      {{"focus", "status"},
       "Focusing on Deep work \xC2\xB7 # left \xC2\xB7 0 distractions\nToday: <1m focused in 0 sessions.\n", 25, "Deep work"},
      {{"focus", "90s"}, "Focusing on Focus \xC2\xB7 # left \xC2\xB7 0 distractions\nToday: <1m focused in 0 sessions.\n", 2,
       "Focus"},
      {{"focus", "stop", "now"},
       "Focusing on stop now \xC2\xB7 # left \xC2\xB7 0 distractions\nToday: <1m focused in 0 sessions.\n", 25, "stop now"},
      // Stopping says what it stopped.
      {{"focus", "stop"}, "Stopped focusing on stop now after #. Today: <1m focused in 0 sessions.\n", std::nullopt, ""},
      {{"focus", "break", "10m"}, "On a break \xC2\xB7 # left\nToday: <1m focused in 0 sessions.\n", 10, "Break"},
      {{"focus", "STOP"}, "Ended the break after #. Today: <1m focused in 0 sessions.\n", std::nullopt, ""},
      {{"focus", "stop"}, "No focus session running. Today: <1m focused in 0 sessions.\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto done = test::run_pivra(host, c.args);
    EXPECT_EQ(done.exit_code, 0) << c.args[1] << done.err;
    EXPECT_EQ(without_time_left(done.out), c.out) << c.args[1];
    EXPECT_EQ(done.err, "");
    auto status = api_get_focus(client);
    ASSERT_TRUE(status.ok());
    // No minutes in the row means that no session may be left after the command.
    if (!c.minutes) {
      EXPECT_FALSE(status->session) << c.args[1];
      continue;
    }
    ASSERT_TRUE(status->session) << c.args[1];
    // The times are in milliseconds: a row with 2 minutes expects a difference of 120000.
    EXPECT_EQ(status->session->ends_at - status->session->started_at, *c.minutes * 60'000) << c.args[1];
    EXPECT_EQ(status->session->label, c.label) << c.args[1];
  }
}

TEST(FocusCommand, RefusalsAndTheirExitCodes) {
  TestHost host;
  struct Case {
    std::vector<std::string> args;
    const char* err;
    int exit_code;
  };
  // The exit code tells who refused. Words that read_focus_words rejects end with 2; "241m" is a
  // readable duration, so it is sent, and the application's 422 answer ends with 1.
  const Case cases[] = {
      // Words the command line cannot take: a usage error, whatever Pivra would say.
      {{"focus", "break", "10m", "extra"}, "error: invalid value for '[ARGS]...': a break takes one duration at most (pivra focus break [duration])", 2},
      {{"focus", "0"}, "error: invalid value for '[ARGS]...': '0' is no time at all; give more than 0", 2},
      {{"focus", "-5m", "x"}, "error: invalid value for '[ARGS]...': '-5m' is not a valid duration", 2},
      // What Pivra refuses after reading it.
      {{"focus", "241m"}, "pivra: Pivra rejected the request (422): minutes: minutes must be between 1 and 240", 1},
  };
  for (const Case& c : cases) {
    const auto done = test::run_pivra(host, c.args);
    EXPECT_EQ(done.exit_code, c.exit_code) << c.args[1];
    EXPECT_EQ(done.out, "");
    // Just the first line of the error output is compared; more lines may follow a usage error.
    EXPECT_EQ(done.err.substr(0, done.err.find('\n')), c.err) << c.args[1];
  }
  // After "break" the next word has to be a duration, so "soon" is refused rather than taken for a
  // label.
  const auto soon = test::run_pivra(host, {"focus", "break", "soon"});
  EXPECT_EQ(soon.exit_code, 2);
  EXPECT_NE(soon.err.find("soon"), std::string::npos) << soon.err;
  // Asks the application itself, so it covers the refused rows above as well as this command.
  EXPECT_FALSE(api_get_focus(client_of(host))->session) << "nothing was started";

  // Without the application wrong words are still a usage error; right ones end with 3.
  const TempFolder empty;
  // The empty data folder leads to no running application. Two words after the break keyword are
  // one too many, and because words are read before connecting the result is 2, not 3.
  const auto away = test::run_program(test::pivra_path(), {"focus", "break", "1", "2"},
                                      {{"PIVRA_DATA_DIR", empty.path().string()}});
  EXPECT_EQ(away.exit_code, 2) << away.err;
  // These words can be read, so the command gets as far as connecting and fails there.
  const auto right = test::run_program(test::pivra_path(), {"focus", "break", "1"},
                                       {{"PIVRA_DATA_DIR", empty.path().string()}});
  EXPECT_EQ(right.exit_code, 3) << right.err;
}

TEST(UsageCommand, ReportAndJsonOfTheDays) {
  TestHost host;
  const auto one = test::run_pivra(host, {"usage"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  // The date changes with the day of the run, so only its form is matched.
  EXPECT_TRUE(std::regex_match(one.out, std::regex(R"(Today \(\d{4}-\d\d-\d\d\): <1m on screen, <1m focused \(0 sessions\)\n)"
                                                   R"(No screen time recorded yet.\n)")))
      << one.out;

  const auto week = test::run_pivra(host, {"usage", "--days", "7", "--json"});
  EXPECT_EQ(week.exit_code, 0) << week.err;
  auto days = read_json(week.out, read_day_usage_list);
  ASSERT_TRUE(days) << week.out;
  ASSERT_EQ(days->size(), 7u);
  // Dates are written year first, so comparing them as text compares them in time: the oldest day
  // comes first.
  EXPECT_LT(days->front().date, days->back().date);
  // Pins the indentation: these 16 characters are the opening bracket, the first object's brace
  // and its first key, each level indented by two spaces.
  EXPECT_EQ(week.out.substr(0, 16), "[\n  {\n    \"date\"");
  EXPECT_EQ(week.out.back(), '\n');

  const auto many = test::run_pivra(host, {"usage", "--days", "4294967295", "--json"});
  // A count far above the limit is cut to 90 days instead of being refused.
  EXPECT_EQ(read_json(many.out, read_day_usage_list)->size(), 90u);
}

TEST(StatusCommand, PrintsTheVersionOrAQuestionMark) {
  TestHost host;
  const auto running = test::run_pivra(host, {"status"});
  EXPECT_EQ(running.exit_code, 0) << running.err;
  EXPECT_TRUE(std::regex_match(running.out, std::regex(R"(Pivra is running \(version [0-9.]+\)\.\n)"))) << running.out;

  struct Case {
    const char* body;
    const char* out;
    const char* err;
    int exit_code;
  };
  // A version that is missing or not a text, or a body that is no object, still proves that
  // something answered, so the result is "?" and exit code 0. Only a body that is not JSON is a
  // failure.
  const Case cases[] = {
      {R"({"ok":true})", "Pivra is running (version ?).\n", "", 0},
      {R"({"ok":true,"version":5})", "Pivra is running (version ?).\n", "", 0},
      {R"([1,2])", "Pivra is running (version ?).\n", "", 0},
      {R"(not json)", "", "pivra: Failed to read JSON: ", 1},
  };
  for (const Case& c : cases) {
    const std::string body = c.body;
    // The length header is worked out from the body, so each reply is complete as HTTP and only
    // its content is under test.
    test::ScriptedServer server("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
    const auto done =
        test::run_program(test::pivra_path(), {"status"}, {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "t"}});
    EXPECT_EQ(done.exit_code, c.exit_code) << c.body;
    EXPECT_EQ(done.out, c.out) << c.body;
    // Compares the start of the error output, leaving the parser's own details after the prefix
    // open.
    EXPECT_EQ(done.err.substr(0, std::string(c.err).size()), c.err) << c.body;
  }
}

TEST(FocusCommand, RepliesOfTheWrongShapeAreReported) {
  struct Case {
    const char* command;
    const char* body;
  };
  // Each reply is wrong in its own way: valid JSON lacking the fields a focus status needs, a list
  // in place of an object and the reverse, markup, a date of the wrong type, and a second value
  // after a complete one.
  const Case cases[] = {
      {"focus", R"({"session":null})"}, {"focus", "[]"},           {"focus", "<html>"},
      {"usage", R"({"session":null})"}, {"usage", R"([{"date":5}])"}, {"usage", "[] []"},
  };
  for (const Case& c : cases) {
    const std::string text = c.body;
    test::ScriptedServer server("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                                std::to_string(text.size()) + "\r\n\r\n" + text);
    const auto done =
        test::run_program(test::pivra_path(), {c.command}, {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "t"}});
    EXPECT_EQ(done.exit_code, 1) << c.command << " " << c.body;
    EXPECT_EQ(done.out, "");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(done.err.rfind("pivra: Failed to read JSON: ", 0), 0u) << done.err;
  }
}

} // namespace
} // namespace pivra::cli
