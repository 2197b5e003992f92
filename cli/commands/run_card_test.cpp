// The card of `pivra run`: its title, its id and the final change for each
// way a command can end.

#include <gtest/gtest.h>

#include "cli/commands/run_card.h"

namespace pivra::cli {
namespace {

// Checks the functions behind the run card with literal ids, times and exit codes, so no process,
// clock or server is involved. The title table feeds the line from run_command_line into
// run_title, as the command itself does. The card and patch tests compare whole values, so a field
// set unexpectedly fails too. Titles are cut by characters: "echo " plus 56 x's makes 61, of which
// 60 stay before the ellipsis.
TEST(RunCard, TitleAndCommandLine) {
  const std::string sixty(60, 'x');
  // Each of these characters takes two bytes in UTF-8, so the 61-character case is 122 bytes long;
  // a cut counted in bytes would stop after 30 of them.
  auto e_acute = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\u00e9";
    return text;
  };
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::optional<std::string> title;
    std::string command_line;
    std::string expected;
  } cases[] = {
      {"60 characters stay whole", {"echo", sixty.substr(5)}, std::nullopt, "echo " + sixty.substr(5),
       "echo " + sixty.substr(5)},
      {"61 characters are cut to 60 and an ellipsis", {"echo", sixty.substr(4)}, std::nullopt,
       "echo " + sixty.substr(4), "echo " + sixty.substr(4, 55) + "\u2026"},
      {"characters, not bytes", {e_acute(61)}, std::nullopt, e_acute(61), e_acute(60) + "\u2026"},
      {"a given title whatever the length", {"make", sixty, sixty}, "Build", "make " + sixty + " " + sixty, "Build"},
      {"a word with a space is not quoted", {"echo", "a b"}, std::nullopt, "echo a b", "echo a b"},
      {"empty words keep their spaces", {"printf", "", "x"}, std::nullopt, "printf  x", "printf  x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = run_command_line(c.words);
    EXPECT_EQ(line, c.command_line);
    EXPECT_EQ(run_title(c.title, line), c.expected);
  }
}

TEST(RunCard, IdsOfOneMillisecondDifferByProcess) {
  EXPECT_EQ(run_card_id(4242, 1700000000123), "run-4242-1700000000123");
  EXPECT_NE(run_card_id(4242, 1700000000123), run_card_id(4243, 1700000000123));
}

TEST(RunCard, TheRunningCard) {
  const ActivityInput card = run_card("run-1-2", "make test", 1700000000000);
  // Fields not set here, such as state and priority, must keep their ActivityInput defaults for
  // the comparison to hold.
  ActivityInput expected;
  expected.id = "run-1-2";
  expected.source = "terminal";
  expected.title = "make test";
  expected.subtitle = "Running\u2026";
  expected.icon = "builtin:terminal";
  expected.template_ = ActivityTemplate::status;
  expected.started_at = 1700000000000;
  EXPECT_EQ(card, expected);
}

// Exit codes from 0 to 255 pass through, so 143 stays 143; 300 and -1073741510 lie outside that
// range and become 1, though the subtitle still names the full number. A command that could not
// start gives 127, and the system's text takes the place of the code and the elapsed time.
TEST(RunCard, OutcomeOfEachEnd) {
  struct Case {
    ChildEnd end;
    std::uint64_t elapsed_ms;
    std::string subtitle;
    ActivityState state;
    ActivityPriority priority;
    double ttl;
    std::uint32_t exit_code;
  } cases[] = {
      {0, 2300, "Finished in 2s", ActivityState::success, ActivityPriority::normal, 10, 0},
      {2, 75000, "Failed with exit code 2 after 1m 15s", ActivityState::error, ActivityPriority::high, 30, 2},
      {143, 40, "Failed with exit code 143 after 40ms", ActivityState::error, ActivityPriority::high, 30, 143},
      {255, 0, "Failed with exit code 255 after 0ms", ActivityState::error, ActivityPriority::high, 30, 255},
      {300, 1000, "Failed with exit code 300 after 1s", ActivityState::error, ActivityPriority::high, 30, 1},
      {-1073741510, 1000, "Failed with exit code -1073741510 after 1s", ActivityState::error, ActivityPriority::high,
       30, 1},
      {std::string("No such file or directory (os error 2)"), 3,
       "Could not start: No such file or directory (os error 2)", ActivityState::error, ActivityPriority::high, 30,
       127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subtitle);
    const RunOutcome outcome = run_outcome(c.end, c.elapsed_ms);
    ActivityPatch expected;
    expected.subtitle = std::optional<std::string>(c.subtitle);
    expected.state = c.state;
    expected.priority = c.priority;
    expected.ttl = std::optional<double>(c.ttl);
    // An empty inner optional is itself a value, the request to clear the start time; a plain
    // std::nullopt would leave the patch silent about it.
    expected.started_at = std::optional<std::uint64_t>();  // the clock stops
    EXPECT_EQ(outcome.patch, expected);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
  }
}

} // namespace
} // namespace pivra::cli
