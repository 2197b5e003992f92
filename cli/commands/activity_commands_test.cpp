// The activity, timer and watch commands of the real `pivra` program against
// the API test host, with standard output, standard error and the exit code
// checked separately.

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/api/api_client.h"
#include "cli/api/test_process.h"
#include "cli/commands/command_test_support.h"
#include "core/base/clock.h"

namespace pivra::cli {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::TestHost;

// Takes the environment changes directly instead of from a TestHost, so a test can point the
// program at a wrong token, a dead address or an empty data folder.
ChildProcess::Finished pivra_with(const test::EnvChanges& env, const std::vector<std::string>& args) {
  return test::run_program(test::pivra_path(), args, env);
}

// Read in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string, which then fails the comparison with real output.
std::string golden(const std::string& name) {
  std::ifstream file(std::string(PIVRA_SOURCE_DIR) + "/cli/commands/testdata/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Times and revisions made by the application differ from run to run.
std::string without_times(const std::string& json) {
  // Expects a space after the colon, as the indented --json output has: `"revision": 12` becomes
  // `"revision": 0`. Compact JSON without that space is not matched.
  static const std::regex times(R"x("(created_at|updated_at|expires_at|ends_at|started_at|revision)": \d+)x");
  return std::regex_replace(json, times, "\"$1\": 0");
}

// Pads the id column, which is 25 characters wide: "build-1" takes 18 spaces, "probe" 20 and "dep"
// 22.
std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Follows one card through its life, so each step relies on the state left by the one before.
// Commands that change a card without creating it print nothing, and the effect is read back
// through ls or the host's own list.
TEST(ActivityCommands, PushListUpdateDoneRemove) {
  TestHost host;

  auto push = test::run_pivra(host, {"push", "Build", "--id", "build-1", "--progress", "40%"});
  EXPECT_EQ(push.out, "build-1\n");
  EXPECT_EQ(push.err, "");
  EXPECT_EQ(push.exit_code, 0);

  auto ls = test::run_pivra(host, {"ls"});
  // Giving a progress value was enough to make this a progress card.
  EXPECT_EQ(ls.out, "build-1" + spaces(18) + "progress  active   Build 40%\n");
  EXPECT_EQ(ls.err, "");
  EXPECT_EQ(ls.exit_code, 0);

  auto update = test::run_pivra(host, {"update", "build-1", "--subtitle", "step 2", "--priority", "high", "-t", "Build app"});
  EXPECT_EQ(update.out, "");
  EXPECT_EQ(update.err, "");
  EXPECT_EQ(update.exit_code, 0);
  // The host lists compact JSON, so title and subtitle are matched as neighbouring fields.
  EXPECT_NE(host.command("list").find(R"("title":"Build app","subtitle":"step 2")"), std::string::npos);

  auto done = test::run_pivra(host, {"done", "build-1", "--error", "-s", "3 tests failed", "--ttl", "1m"});
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.exit_code, 0);
  EXPECT_EQ(test::run_pivra(host, {"ls"}).out, "build-1" + spaces(18) + "status    error    Build app - 3 tests failed\n");
  const std::string listed = host.command("list");
  // The quoted word would match the field name as well as the template name, so this shows that
  // finishing removed both. The priority set by the earlier update must survive.
  EXPECT_EQ(listed.find("\"progress\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("\"priority\":\"high\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("\"expires_at\""), std::string::npos) << listed;

  auto rm = test::run_pivra(host, {"rm", "build-1"});
  EXPECT_EQ(rm.out, "");
  EXPECT_EQ(rm.err, "");
  EXPECT_EQ(rm.exit_code, 0);

  auto empty = test::run_pivra(host, {"ls"});
  EXPECT_EQ(empty.out, "No live activities.\n");
  EXPECT_EQ(empty.exit_code, 0);
  // With --json an empty list stays valid JSON instead of becoming the sentence for people.
  EXPECT_EQ(test::run_pivra(host, {"ls", "--json"}).out, "[]\n");

  // Removing a card that is already gone is an error, not a silent success.
  auto again = test::run_pivra(host, {"rm", "build-1"});
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "pivra: Pivra rejected the request (404): activity 'build-1' not found\n");
  EXPECT_EQ(again.exit_code, 1);

  // Without --id an id is made for the card, and standard output carries just that id so that
  // scripts can capture it.
  auto made = test::run_pivra(host, {"push", "Deploy"});
  EXPECT_EQ(made.exit_code, 0);
  ASSERT_FALSE(made.out.empty());
  // The first line break must also be the last character, which means exactly one line. The check
  // for empty output has to come first, since size() - 1 would wrap around on an empty string.
  EXPECT_EQ(made.out.find('\n'), made.out.size() - 1);
  EXPECT_NE(host.command("list").find("\"id\":\"" + made.out.substr(0, made.out.size() - 1) + "\""), std::string::npos);
}

// These values pass the command line's own checks and are refused only once sent, so they end with
// 1 and not 2. "Go=" has a label but an empty link, "OK" and "ok" lead to the same action id, and
// 121 characters is one over the title limit.
TEST(ActivityCommands, RefusedByTheApplication) {
  TestHost host;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"push", "Ask", "-a", "One", "-a", "Two", "-a", "Three", "-a", "Four"},
       "pivra: Pivra rejected the request (422): actions: at most 3 actions are allowed\n"},
      {{"push", "Ask", "-a", "OK", "-a", "ok"},
       "pivra: Pivra rejected the request (422): actions.id: duplicate action id 'ok'\n"},
      {{"push", "Ask", "-a", "Go="}, "pivra: Pivra rejected the request (422): actions.url: only http:// and https:// links are allowed\n"},
      {{"update", "nope", "--state", "info"}, "pivra: Pivra rejected the request (404): activity 'nope' not found\n"},
      {{"done", "nope"}, "pivra: Pivra rejected the request (404): activity 'nope' not found\n"},
      {{"push", std::string(121, 'x')}, "pivra: Pivra rejected the request (422): title: must be at most 120 characters\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    auto run = test::run_pivra(host, c.args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_code, 1);
  }
  // No refused request may leave a card behind.
  EXPECT_EQ(host.command("list"), "[]");
}

// A value that the command line cannot take is a usage error (2) naming the
// argument, told before anything is sent: no application is needed to hear it.
TEST(ActivityCommands, ValuesTheCommandLineCannotTakeEndWithTwo) {
  // Nothing answers at this address, so a command that got as far as sending would end with 3.
  // Seeing 2 therefore proves that the value was refused beforehand.
  const test::EnvChanges nowhere{{"PIVRA_URL", "http://127.0.0.1:9"}, {"PIVRA_TOKEN", "t"}};
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"push", "x", "-p", "abc"}, "error: invalid value 'abc' for '--progress <PROGRESS>': invalid progress 'abc'"},
      {{"push", "x", "--progress", "150"},
       "error: invalid value '150' for '--progress <PROGRESS>': progress '150' is out of range"},
      {{"update", "x", "--progress", "abc"},
       "error: invalid value 'abc' for '--progress <PROGRESS>': invalid progress 'abc'"},
      {{"push", "x", "-a", "=y"}, "error: invalid value '=y' for '--action <ACTIONS>': action '=y' needs a label"},
      {{"done", "x", "--ttl", "soon"}, "error: invalid value 'soon' for '--ttl <TTL>': 'soon' is not a valid duration"},
      {{"push", "x", "--ttl", "0"},
       "error: invalid value '0' for '--ttl <TTL>': --ttl must be longer than 0 and at most 7d (604800s), not '0'"},
      {{"push", "x", "--ttl", "8d"},
       "error: invalid value '8d' for '--ttl <TTL>': --ttl must be longer than 0 and at most 7d (604800s), not '8d'"},
      {{"push", "x", "--countdown", "0"},
       "error: invalid value '0' for '--countdown <COUNTDOWN>': '0' is no time at all; give more than 0"},
      {{"timer", "10x"}, "error: invalid value '10x' for '<DURATION>': unknown unit 'x' in '10x'"},
      {{"timer", "abc"}, "error: invalid value 'abc' for '<DURATION>': 'abc' is not a valid duration"},
      {{"timer", "0"}, "error: invalid value '0' for '<DURATION>': '0' is no time at all; give more than 0"},
      {{"usage", "--days", "0"}, "error: invalid value '0' for '--days <DAYS>': 0 is not in 1..=4294967295"},
      {{"hook", "fish"},
       "error: invalid value 'fish' for '<SHELL>': unsupported shell 'fish' (supported: bash, zsh, powershell)"},
      {{"focus", "-5m", "x"}, "error: invalid value for '[ARGS]...': '-5m' is not a valid duration"},
      {{"focus", "0", "x"}, "error: invalid value for '[ARGS]...': '0' is no time at all; give more than 0"},
      {{"focus", "break", "10m", "extra"}, "error: invalid value for '[ARGS]...': a break takes one duration at most (pivra focus break [duration])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    auto run = pivra_with(nowhere, c.args);
    EXPECT_EQ(run.out, "");
    // Only the first line is compared in full; of the rest, the usage line must name the command
    // that was typed.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    EXPECT_NE(run.err.find("\nUsage: pivra " + c.args[0]), std::string::npos) << run.err;
    EXPECT_EQ(run.exit_code, 2);
  }
}

TEST(ActivityCommands, ReachingTheApplication) {
  // Declared outside the block because the address is used again after the host in it has been
  // destroyed.
  std::string url;
  std::string data_dir;
  {
    TestHost host;
    url = host.url();

    // The added slash must do no harm: the answer is a 401, so the request did arrive. The
    // application replied, hence exit code 1 and not 3.
    auto wrong = pivra_with({{"PIVRA_URL", host.url() + "/"}, {"PIVRA_TOKEN", "wrong"}}, {"ls"});
    EXPECT_EQ(wrong.out, "");
    // The refusal names the real api.json, where the right token is.
    EXPECT_EQ(wrong.err,
              "pivra: Pivra rejected the request (401): missing or invalid token (see " + host.data_dir() + "/api.json)\n");
    EXPECT_EQ(wrong.exit_code, 1);

    // substr(4) drops "http", so the same address is tried over TLS against a host that speaks
    // plain HTTP. The failure counts as the application not running; the reason in brackets is
    // left out of the comparison.
    auto tls = pivra_with({{"PIVRA_URL", "https" + host.url().substr(4)}, {"PIVRA_TOKEN", "t"}}, {"push", "x"});
    EXPECT_EQ(tls.out, "");
    EXPECT_EQ(tls.err.rfind("pivra: Pivra does not seem to be running (", 0), 0u) << tls.err;
    EXPECT_EQ(tls.exit_code, 3);
  }

  // The host has stopped; its address refuses connections at once.
  auto stopped = pivra_with({{"PIVRA_URL", url}, {"PIVRA_TOKEN", "t"}}, {"push", "x"});
  EXPECT_EQ(stopped.out, "");
  EXPECT_EQ(stopped.err, "pivra: Pivra does not seem to be running (connecting to " + url.substr(7) +
                             " failed: Connection refused). Start the Pivra app and try again.\n");
  EXPECT_EQ(stopped.exit_code, 3);
  EXPECT_LT(stopped.seconds, 5.0);  // never waits beyond the connect limit

  // The folder exists but holds no api.json, and no address is given, so the program fails while
  // looking for the application rather than while connecting.
  const std::string folder = ::testing::TempDir() + "pivra-no-app";
  std::filesystem::create_directories(folder);
  auto missing = pivra_with({{"PIVRA_DATA_DIR", folder}}, {"rm", "x"});
  EXPECT_EQ(missing.err, "pivra: Pivra does not seem to be running (" + folder +
                             "/api.json not found). Start the Pivra app and try again.\n");
  EXPECT_EQ(missing.exit_code, 3);
}

// The same card is pushed twice under one id, first for the plain output and then for the JSON.
// Only the program's output goes through without_times, so a golden file must itself hold 0 for
// times and revisions.
TEST(ActivityCommands, JsonOutputsMatchGoldens) {
  TestHost host;
  auto push = test::run_pivra(host, {"push", "Build \"app\"", "--id", "build-1", "--source", "ci", "--subtitle", "step 2",
                           "--icon", "builtin:timer", "--progress", "0.42", "--priority", "high", "--ttl", "1h", "-a",
                           "Open log=https://example.com/log", "-a", "Retry", "--elapsed"});
  EXPECT_EQ(push.err, "");
  EXPECT_EQ(push.exit_code, 0);
  EXPECT_EQ(without_times(push.out), "build-1\n");

  auto json = test::run_pivra(host, {"push", "Build \"app\"", "--id", "build-1", "--source", "ci", "--subtitle", "step 2",
                           "--icon", "builtin:timer", "--progress", "0.42", "--priority", "high", "--ttl", "1h", "-a",
                           "Open log=https://example.com/log", "-a", "Retry", "--elapsed", "--json"});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(without_times(json.out), golden("push.json"));

  ASSERT_EQ(test::run_pivra(host, {"push", "Second", "--id", "b-2"}).exit_code, 0);
  auto list = test::run_pivra(host, {"ls", "--json"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(without_times(list.out), golden("ls.json"));
}

TEST(TimerCommand, PostsACountdownCard) {
  TestHost host;
  // The deadline is fixed somewhere between these two clock readings, so it must lie from before +
  // 90000 to after + 90000 milliseconds. This needs no tolerance, however slow the run is.
  const std::uint64_t before = now_ms();
  auto timer = test::run_pivra(host, {"timer", "90", "Tea", "break"});
  const std::uint64_t after = now_ms();
  EXPECT_EQ(timer.err, "");
  EXPECT_EQ(timer.exit_code, 0);
  // "90" without a unit means seconds and is shown as 1m 30s, and the remaining words are joined
  // into the title. The id is captured to find the card in the list.
  const std::regex line(R"(Timer 'Tea break' set for 1m 30s \(id (.+)\)\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(timer.out, match, line)) << timer.out;

  const std::string listed = host.command("list");
  // Matched as one run of text, so the order of these fields is checked too.
  EXPECT_NE(listed.find("\"id\":\"" + match[1].str() + "\",\"source\":\"cli\",\"title\":\"Tea break\","
                        "\"icon\":\"builtin:timer\",\"template\":\"countdown\""),
            std::string::npos)
      << listed;
  // The match holds positions inside `listed`, so that string must outlive it.
  std::smatch ends;
  ASSERT_TRUE(std::regex_search(listed, ends, std::regex(R"("ends_at":(\d+))")));
  const std::uint64_t ends_at = std::stoull(ends[1].str());
  EXPECT_GE(ends_at, before + 90000);
  EXPECT_LE(ends_at, after + 90000);

  // With no words after the duration the title falls back to "Timer", and the seconds are padded
  // to two digits. The id differs each run, so only the start is compared.
  auto plain = test::run_pivra(host, {"timer", "5m"});
  EXPECT_EQ(plain.out.rfind("Timer 'Timer' set for 5m 00s (id ", 0), 0u) << plain.out;
}

// The watch process runs throughout, and its lines are read in the order of the events. Every
// event must therefore be consumed, or the next expectation would meet the wrong line.
TEST(WatchCommand, PrintsThePushAndThePress) {
  TestHost host;
  const ApiClient client = client_of(host);
  ChildProcess watch(test::pivra_path(), {"watch"}, host.env());
  // Events sent before the watch is connected would be missed, so the test waits until the probe
  // card shows up, then deletes it and reads that line as well.
  EXPECT_EQ(wait_until_watching(watch, client), "updated  probe" + spaces(20) + "status    active   Probe");
  ASSERT_TRUE(api_delete_activity(client, "probe").ok());
  EXPECT_EQ(watch.read_stdout_line(), "removed  probe (Deleted)");

  ASSERT_EQ(test::run_pivra(host, {"push", "Deploy", "--id", "dep", "-a", "OK", "--progress", "0.125"}).exit_code, 0);
  // 0.125 is 12.5 percent and is shown as 12%, not 13%.
  EXPECT_EQ(watch.read_stdout_line(), "updated  dep" + spaces(22) + "progress  active   Deploy 12%");
  // The button labelled "OK" is pressed by its id "ok". One press gives two events, the click
  // first and then the removal of the card.
  EXPECT_EQ(host.command("press dep ok"), "ok");
  EXPECT_EQ(watch.read_stdout_line(), "clicked  ok on dep (from cli)");
  EXPECT_EQ(watch.read_stdout_line(), "removed  dep (Dismissed)");
  ASSERT_EQ(test::run_pivra(host, {"push", "Soon", "--id", "s"}).exit_code, 0);
  EXPECT_EQ(host.command("remove s expired"), "ok");
  // The line for the push itself is read only to get it out of the way of the removal.
  EXPECT_TRUE(watch.read_stdout_line().has_value());
  EXPECT_EQ(watch.read_stdout_line(), "removed  s (Expired)");

  // The application going away breaks the stream off in the middle.
  const std::string authority = host.url().substr(7);
  host.stop();
  auto finished = watch.finish();
  // All earlier lines were already read, so anything here would be an unexpected event.
  EXPECT_EQ(finished.out, "");
  // The connection had been made and was then lost, so the program ends with 1, not with the 3
  // used when the application cannot be reached.
  EXPECT_EQ(finished.err, "Watching Pivra events (Ctrl+C to stop)\u2026\npivra: reading the reply from " + authority +
                              " failed: the connection closed before the reply was complete\n");
  EXPECT_EQ(finished.exit_code, 1);
}

TEST(WatchCommand, JsonAndActionsOnly) {
  TestHost host;
  const ApiClient client = client_of(host);
  ChildProcess watch(test::pivra_path(), {"watch", "--json"}, host.env());
  // Times and the card's revision depend on the run; they are given as 0.
  const auto numbers_out = [](const std::string& line) {
    // Watch prints compact JSON, which without_times does not match. This turns `"created_at":17`
    // into `"created_at": 0`, with the space, so the expected texts below contain it.
    return std::regex_replace(line, std::regex(R"((_at"|"revision"):\d+)"), "$1: 0");
  };
  EXPECT_EQ(without_times(numbers_out(wait_until_watching(watch, client))),
            R"({"type":"activity.updated","activity":{"id":"probe","source":"cli","title":"Probe","template":"status",)"
            R"("state":"active","priority":"normal","created_at": 0,"updated_at": 0,"revision": 0}})");
  ASSERT_TRUE(api_delete_activity(client, "probe").ok());
  // The JSON form gives the reason in lower case, where the plain form writes "Deleted".
  EXPECT_EQ(watch.read_stdout_line(), R"({"type":"activity.removed","id":"probe","reason":"deleted"})");

  ChildProcess presses(test::pivra_path(), {"watch", "--actions", "--json"}, host.env());
  ASSERT_EQ(test::run_pivra(host, {"push", "Ask", "--id", "ask", "-a", "Allow", "-a", "Deny"}).exit_code, 0);
  // The second watch shows nothing for the push, so wait until the first
  // one saw it, then give the second a moment to be certainly listening.
  EXPECT_TRUE(watch.read_stdout_line().has_value());
  std::optional<std::string> pressed;
  // A press made before the second watch is listening is lost, so it is repeated until a line
  // arrives. The card is pushed again each time because a press dismisses it. Fifty waits of 200
  // ms allow about ten seconds, plus the time the commands take.
  for (int attempt = 0; attempt < 50 && !pressed; ++attempt) {
    ASSERT_EQ(test::run_pivra(host, {"push", "Ask", "--id", "ask", "-a", "Allow", "-a", "Deny"}).exit_code, 0);
    EXPECT_EQ(host.command("press ask deny"), "ok");
    pressed = presses.read_stdout_line(200ms);
  }
  // Must stop the test here, since the next line reads the optional.
  ASSERT_TRUE(pressed);
  EXPECT_EQ(numbers_out(*pressed),
            R"({"type":"action.invoked","activity_id":"ask","action_id":"deny","source":"cli","revision": 0})");
  // Stopping the host ends the event stream, which lets the second watch finish.
  host.stop();
  auto finished = presses.finish();
  // The dot matters: card events have types such as "activity.updated", while a press contains
  // "activity_id", which may appear in the remaining output.
  EXPECT_EQ(finished.out.find("activity."), std::string::npos) << finished.out;
}

// The opening notice goes to standard error before the connection is tried, so standard output
// stays reserved for events even when the watch fails.
TEST(WatchCommand, Unreachable) {
  auto run = pivra_with({{"PIVRA_URL", "http://127.0.0.1:9"}, {"PIVRA_TOKEN", "t"}}, {"watch"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Watching Pivra events (Ctrl+C to stop)\u2026\npivra: Pivra does not seem to be running "
                     "(connecting to 127.0.0.1:9 failed: Connection refused). Start the Pivra app and try again.\n");
  EXPECT_EQ(run.exit_code, 3);
}

} // namespace
} // namespace pivra::cli
