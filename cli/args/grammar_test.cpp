// Whole command lines through the grammar: the records they produce, the
// usage errors they give, and where help and version go.

#include "cli/args/cli_definition.h"
#include "cli/args/parser.h"
#include "cli/args/read_command.h"

#include <gtest/gtest.h>

#include <variant>

namespace pivra::cli {
namespace {

using Words = std::vector<std::string>;

// The brackets keep empty words and blanks inside words visible in a failure message: `update x -t
// ""` prints as "pivra [update] [x] [-t] []".
std::string joined(const Words& words) {
  std::string out = "pivra";
  for (const auto& w : words) out += " [" + w + "]";
  return out;
}

// Runs the same two stages for every case: the grammar first, then the conversion of its matches
// into a typed record. A failed conversion is returned in the shape of a usage error, but its text
// begins with "conversion failed: ". An accepted case therefore reports it as a refusal, and a
// refused case fails on the message instead of mistaking it for the error it expects.
std::variant<CliCommand, ParserExit> parse(const Words& words) {
  ParseOutcome outcome = parse_arguments(build_cli_definition(), "pivra", words);
  if (auto* exit = std::get_if<ParserExit>(&outcome)) return std::move(*exit);
  // The exit has been returned above, so `std::get` finds the matches here; on any other
  // alternative it would throw.
  Result<CliCommand> command = read_cli_command(std::get<Matches>(std::move(outcome)));
  if (!command) return ParserExit{"conversion failed: " + command.error().message, true, 2};
  return std::move(*command);
}

// Without a newline, `find` gives `npos` and `substr` returns the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// `expected` is a whole record, so a case also states what must not change: fields it leaves out
// have the record's own defaults, not those of the command line. That is why "cli" is spelled out
// as the source in `push` cases that never give one.
struct Accepted {
  Words words;
  CliCommand expected;
};

// A refused line is recorded and skipped, so one run reports every bad case in the table. A
// mismatch prints only the words of the case, not the fields that differ.
void expect_accepted(const std::vector<Accepted>& cases) {
  for (const auto& c : cases) {
    auto got = parse(c.words);
    if (auto* exit = std::get_if<ParserExit>(&got)) {
      ADD_FAILURE() << joined(c.words) << " was refused: " << exit->text;
      continue;
    }
    EXPECT_TRUE(std::get<CliCommand>(got) == c.expected) << joined(c.words);
  }
}

// Pins how values reach the records. Repeated actions are collected in the order given, whichever
// spelling is used: `-a One -a Two --action Three --action=Four` gives four entries. State,
// priority and template ignore letter case and become enum values, while progress and durations
// stay as typed, so "40%" and "0.4" are both kept as text. A value that begins with a dash is
// accepted when joined by "=", as in `--title=-x`; the same value as a separate word is among the
// refused cases.
TEST(Grammar, ActivityCommandsAndTheirDefaults) {
  expect_accepted({
      {{"push", "Build"}, PushArgs{.title = "Build", .source = "cli"}},
      {{"push", "Build", "-a", "One", "-a", "Two", "--action", "Three", "--action=Four"},
       PushArgs{.title = "Build", .source = "cli", .fields = {.actions = {"One", "Two", "Three", "Four"}}}},
      {{"push", "Build", "--state", "SUCCESS", "--priority", "High", "--template", "MEDIA"},
       PushArgs{.title = "Build",
                .source = "cli",
                .fields = {.state = ActivityState::success,
                           .priority = ActivityPriority::high,
                           .template_ = ActivityTemplate::media}}},
      {{"push", "--id=b1", "Build", "--source", "ci", "-s", "Sub", "-i", "builtin:rocket", "-p", "40%", "--ttl",
        "10s", "--countdown", "5m", "--elapsed", "--json", "--state=info", "--priority=urgent", "--template=alert"},
       PushArgs{.title = "Build",
                .id = "b1",
                .source = "ci",
                .fields = {.subtitle = "Sub",
                           .icon = "builtin:rocket",
                           .progress = "40%",
                           .state = ActivityState::info,
                           .priority = ActivityPriority::urgent,
                           .template_ = ActivityTemplate::alert,
                           .ttl = "10s",
                           .countdown = "5m",
                           .elapsed = true},
                .json = true}},
      // Values are kept as typed: no trimming, "=" inside a value, empty values.
      {{"push", "  spaced  ", "-a", "Open=https://x.test/?a=b", "--id="},
       PushArgs{.title = "  spaced  ", .id = "", .source = "cli", .fields = {.actions = {"Open=https://x.test/?a=b"}}}},
      // After "--" every word is positional.
      {{"push", "--", "-x"}, PushArgs{.title = "-x", .source = "cli"}},
      {{"update", "x", "--title=-x"}, UpdateArgs{.id = "x", .title = "-x"}},
      {{"update", "x", "-t", ""}, UpdateArgs{.id = "x", .title = ""}},
      {{"update", "x", "-p", "0.4", "--elapsed"}, UpdateArgs{.id = "x", .fields = {.progress = "0.4", .elapsed = true}}},
      {{"done", "x"}, DoneArgs{.id = "x", .ttl = "8s"}},
      {{"done", "x", "--error", "-t", "T", "-s", "S", "--ttl", "1m"},
       DoneArgs{.id = "x", .error = true, .title = "T", .subtitle = "S", .ttl = "1m"}},
      {{"rm", "x"}, RmArgs{"x"}},
      {{"ls"}, LsArgs{false}},
      {{"ls", "--json"}, LsArgs{true}},
  });
}

// Marks the point where options stop being options. In `run -t Log -- git log -n 5` the title is
// read first, the "--" is dropped and `-n` belongs to the command; in `run git log -t x` the list
// has already begun, so `-t` is no title. Only the "--" before the list goes: `run -- git log --
// --stat` keeps the second one. An unknown option also begins the list, which is why the `--help`
// after `--unknown` is kept as a word. The label of `timer` is stricter and takes "-x" only after
// a "--".
TEST(Grammar, TrailingListsTakeEverythingOnceBegun) {
  expect_accepted({
      {{"run", "-t", "Log", "--", "git", "log", "-n", "5"},
       RunArgs{.title = "Log", .command = {"git", "log", "-n", "5"}}},
      {{"run", "--", "git", "log", "--", "--stat"}, RunArgs{.command = {"git", "log", "--", "--stat"}}},
      {{"run", "git", "log", "-t", "x"}, RunArgs{.command = {"git", "log", "-t", "x"}}},
      {{"run", "-x"}, RunArgs{.command = {"-x"}}},
      {{"run", "--title=T", "--unknown", "--help"}, RunArgs{.title = "T", .command = {"--unknown", "--help"}}},
      {{"run", "make", "--help"}, RunArgs{.command = {"make", "--help"}}},
      {{"focus"}, FocusArgs{}},
      {{"focus", "break", "5m"}, FocusArgs{{"break", "5m"}}},
      {{"focus", "-5m", "-h"}, FocusArgs{{"-5m", "-h"}}},
      {{"focus", "--"}, FocusArgs{}},
      {{"focus", "--", "--help"}, FocusArgs{{"--help"}}},
      {{"timer", "5m"}, TimerArgs{.duration = "5m"}},
      {{"timer", "25m", "Deep", "work"}, TimerArgs{.duration = "25m", .label = {"Deep", "work"}}},
      {{"timer", "--", "5m", "-x"}, TimerArgs{.duration = "5m", .label = {"-x"}}},
  });
}

// Covers the edges of the number types: 4294967295 is the largest 32-bit value and
// 18446744073709551615 the largest 64-bit one, each of which must arrive unchanged. A plus sign
// and leading zeros are allowed, so "+007" is 7. The cases without `--wait` or `--threshold` pin
// the defaults of 60 and "10s", and `hook claude` shows that the threshold is filled in whatever
// the shell argument says. Options may also follow an optional positional, as `--wait` does after
// the payload of `agent-hook`.
TEST(Grammar, OtherCommandsAndNumbers) {
  expect_accepted({
      {{"watch"}, WatchArgs{}},
      {{"watch", "--actions", "--json"}, WatchArgs{.json = true, .actions = true}},
      {{"usage"}, UsageArgs{.days = 1}},
      {{"usage", "--days=4294967295", "--json"}, UsageArgs{.days = 4294967295u, .json = true}},
      {{"usage", "--days", "+007"}, UsageArgs{.days = 7}},
      {{"status"}, StatusArgs{}},
      {{"agents", "install"}, AgentsCommand{AgentsInstallArgs{.wait = 60}}},
      {{"agents", "install", "--agent", "codex,gemini", "--wait", "5", "--settings", "s.json", "--exe", "/bin/p"},
       AgentsCommand{AgentsInstallArgs{.agent = "codex,gemini", .wait = 5, .settings = "s.json", .exe = "/bin/p"}}},
      {{"agents", "remove", "--agent", "claude"}, AgentsCommand{AgentsRemoveArgs{.agent = "claude"}}},
      {{"agents", "status", "--settings", "x"}, AgentsCommand{AgentsStatusArgs{.settings = "x"}}},
      {{"agent-hook", "claude"}, AgentHook{.agent = "claude", .wait = 60}},
      {{"agent-hook", "codex", "{\"type\":\"x\"}", "--wait", "18446744073709551615"},
       AgentHook{.agent = "codex", .payload = "{\"type\":\"x\"}", .wait = 18446744073709551615u}},
      {{"hook", "powershell"}, Hook{.shell = "powershell", .threshold = "10s", .wait = 60}},
      {{"hook", "powershell", "--wait", "30", "--threshold", "2m"},
       Hook{.shell = "powershell", .threshold = "2m", .wait = 30}},
      {{"hook", "claude", "{}"}, Hook{.shell = "claude", .payload = "{}", .threshold = "10s", .wait = 60}},
  });
}

// Holds only the first line of the error because the usage text below it differs from command to
// command; a separate test compares one error in full.
struct Refused {
  Words words;
  std::string message;  // the first line of the error text
};

// Each message shows which check refused the line, so similar inputs can expect different texts.
// `--days -1` lacks a value because a separate word with a dash is not taken as one, whereas
// `--days=-1` reaches the range check. 4294967296 is out of range, but 99999999999999999999
// exceeds even 64 bits and is called too large. `--wait=-1` has an invalid digit, since that type
// has no sign.
TEST(Grammar, UsageErrorsEndWithTwoOnStandardError) {
  // Names must be given in full: `--sub` does not stand for `--subtitle`, and `-tBuild` is
  // reported as a whole word. Both spellings of an option count as one, so `-t a --title b` is a
  // repeat, reported under the long name. The bytes ED A0 80 are what `utf16_to_text` makes of the
  // lone surrogate D800. An unknown option with a bad byte is reported as unexpected, not as
  // invalid UTF-8, and the byte is shown as U+FFFD.
  const Refused cases[] = {
      {{"push", "--version"}, "error: unexpected argument '--version' found"},
      {{"push", "Build", "-V"}, "error: unexpected argument '-V' found"},
      {{"ls", "--json", "--json"}, "error: the argument '--json' cannot be used multiple times"},
      {{"push", "Build", "--id", "a", "--id", "b"}, "error: the argument '--id <ID>' cannot be used multiple times"},
      {{"update", "x", "-t", "a", "--title", "b"}, "error: the argument '--title <TITLE>' cannot be used multiple times"},
      {{"run"}, "error: the following required argument was not provided: <COMMAND>..."},
      {{"run", "-t", "x"}, "error: the following required argument was not provided: <COMMAND>..."},
      {{"rm"}, "error: the following required argument was not provided: <ID>"},
      {{"timer", "5m", "-x"}, "error: unexpected argument '-x' found"},
      {{"push", "Build", "extra"}, "error: unexpected argument 'extra' found"},
      {{"push", "Build", "--sub", "x"}, "error: unexpected argument '--sub' found"},
      {{"push", "Build", "-tBuild"}, "error: unexpected argument '-tBuild' found"},
      {{"push", "-"}, "error: unexpected argument '-' found"},
      {{"pus", "Build"}, "error: the subcommand 'pus' wasn't recognized"},
      {{"agents", "uninstall"}, "error: the subcommand 'uninstall' wasn't recognized"},
      {{"help", "nosuch"}, "error: the subcommand 'nosuch' wasn't recognized"},
      {{"--json"}, "error: unexpected argument '--json' found"},
      {{"update", "x", "--title"}, "error: a value is required for '--title <TITLE>' but none was supplied"},
      {{"update", "x", "-t", "-x"}, "error: a value is required for '--title <TITLE>' but none was supplied"},
      {{"usage", "--days", "-1"}, "error: a value is required for '--days <DAYS>' but none was supplied"},
      {{"push", "Build", "--json=yes"}, "error: unexpected value 'yes' for '--json' found; no more were expected"},
      {{"usage", "--days=-1"}, "error: invalid value '-1' for '--days <DAYS>': -1 is not in 1..=4294967295"},
      {{"usage", "--days", "4294967296"},
       "error: invalid value '4294967296' for '--days <DAYS>': 4294967296 is not in 1..=4294967295"},
      // A report of no days means nothing.
      {{"usage", "--days", "0"}, "error: invalid value '0' for '--days <DAYS>': 0 is not in 1..=4294967295"},
      {{"usage", "--days", "two"}, "error: invalid value 'two' for '--days <DAYS>': invalid digit found in string"},
      {{"usage", "--days="}, "error: invalid value '' for '--days <DAYS>': cannot parse integer from empty string"},
      {{"usage", "--days", "99999999999999999999"},
       "error: invalid value '99999999999999999999' for '--days <DAYS>': number too large to fit in target type"},
      {{"agents", "install", "--wait", "1.5"},
       "error: invalid value '1.5' for '--wait <WAIT>': invalid digit found in string"},
      {{"agent-hook", "claude", "--wait=-1"},
       "error: invalid value '-1' for '--wait <WAIT>': invalid digit found in string"},
      {{"hook", "powershell", "--wait", "18446744073709551616"},
       "error: invalid value '18446744073709551616' for '--wait <WAIT>': number too large to fit in target type"},
      {{"push", "Build", "--state", "done"},
       "error: invalid value 'done' for '--state <STATE>': unknown state 'done' (expected active, success, warning, "
       "error, info)"},
      {{"push", "Build", "--priority", "Urgent!"},
       "error: invalid value 'Urgent!' for '--priority <PRIORITY>': unknown priority 'Urgent!' (expected low, "
       "normal, high, urgent)"},
      {{"update", "x", "--template", "Medi"},
       "error: invalid value 'Medi' for '--template <TEMPLATE>': unknown template 'Medi' (expected status, "
       "progress, countdown, level, alert)"},
      // Only ASCII letters are folded; no trimming.
      {{"push", "Build", "--state", "\xC4\xB0NFO"},
       "error: invalid value '\xC4\xB0NFO' for '--state <STATE>': unknown state '\xC4\xB0NFO' (expected active, "
       "success, warning, error, info)"},
      {{"push", "Build", "--state", "info "},
       "error: invalid value 'info ' for '--state <STATE>': unknown state 'info ' (expected active, success, "
       "warning, error, info)"},
      // Not UTF-8: refused as a usage error wherever text is expected.
      {{"push", "\xFF"}, "error: invalid UTF-8 was detected"},
      {{"push", "Build", "--id", "a\xC0\xAF"}, "error: invalid UTF-8 was detected"},
      {{"push", "Build", "--state=\xFF"}, "error: invalid UTF-8 was detected"},
      {{"run", "--", "git", "\xED\xA0\x80"}, "error: invalid UTF-8 was detected"},
      {{"push", "Build", "--\xFF"}, "error: unexpected argument '--\xEF\xBF\xBD' found"},
  };
  for (const auto& c : cases) {
    auto got = parse(c.words);
    auto* exit = std::get_if<ParserExit>(&got);
    // An accepted line leaves no exit to look at, so the case must end here before the pointer is
    // used.
    if (exit == nullptr) {
      ADD_FAILURE() << joined(c.words) << " was accepted";
      continue;
    }
    EXPECT_EQ(first_line(exit->text), c.message) << joined(c.words);
    EXPECT_TRUE(exit->to_stderr) << joined(c.words);
    EXPECT_EQ(exit->exit_code, 2) << joined(c.words);
  }
}

// Compares a whole error, blank lines and final newline included. The usage line carries the path
// down to the subcommand and folds the options into "[OPTIONS]"; the title is in angle brackets
// because it is required. If the line were accepted, `std::get` would throw and fail the test.
TEST(Grammar, UsageErrorShowsTheCommandsUsage) {
  auto got = parse({"push", "--version"});
  EXPECT_EQ(std::get<ParserExit>(got).text,
            "error: unexpected argument '--version' found\n"
            "\n"
            "Usage: pivra push [OPTIONS] <TITLE>\n"
            "\n"
            "For more information, try '--help'.\n");
}

// Unlike a refused case, this one states the stream and exit code itself, because the same page
// can be an answer or a usage error.
struct Shown {
  Words words;
  std::string first_line;
  bool to_stderr;
  int exit_code;
};

// Help that was asked for goes to standard output with code 0; the same page for a bare `pivra` or
// `pivra agents` goes to standard error with code 2. A request for help wins over a missing
// argument, as in `push --help` without a title, and `-V` wins over a subcommand after it. `run -t
// x --help` shows help because the trailing list has not begun, in contrast to `run make --help`
// in the test of trailing lists.
TEST(Grammar, HelpAndVersion) {
  // The first line is enough to tell the pages apart, and several spellings must lead to the same
  // page, so the longer lines are named once here.
  const std::string top = "Show live activities on the Pivra island";
  const std::string agents = "AI coding agents on the island: `pivra agents install`, `remove` or `status`";
  const std::string push = "Show an activity (or replace the one with the same --id)";
  const std::string install =
      "Show coding agent sessions on the island (adds Pivra's hooks to the agents' settings)";
  const Shown cases[] = {
      {{}, top, true, 2},
      {{"agents"}, agents, true, 2},
      {{"--help"}, top, false, 0},
      {{"-h"}, top, false, 0},
      {{"help"}, top, false, 0},
      {{"--version"}, "pivra 0.5.2", false, 0},
      {{"-V"}, "pivra 0.5.2", false, 0},
      {{"-V", "push"}, "pivra 0.5.2", false, 0},
      {{"push", "--help"}, push, false, 0},
      {{"push", "Build", "--state", "info", "-h"}, push, false, 0},
      {{"help", "push"}, push, false, 0},
      {{"agents", "--help"}, agents, false, 0},
      {{"agents", "install", "--help"}, install, false, 0},
      {{"agents", "help", "install"}, install, false, 0},
      {{"help", "agents", "install"}, install, false, 0},
      {{"agents", "help"}, agents, false, 0},
      {{"help", "help"}, top, false, 0},
      {{"agent-hook", "--help"}, "Called by the coding agents' hooks (see `pivra agents install`)", false, 0},
      {{"help", "agent-hook"}, "Called by the coding agents' hooks (see `pivra agents install`)", false, 0},
      {{"run", "-t", "x", "--help"}, "Run a command and show its progress on the island", false, 0},
      {{"focus", "-h"},
       "Focus sessions: `pivra focus 25m Writing`, `pivra focus break`, `pivra focus stop`, `pivra focus status`",
       false, 0},
  };
  for (const auto& c : cases) {
    auto got = parse(c.words);
    auto* exit = std::get_if<ParserExit>(&got);
    if (exit == nullptr) {
      ADD_FAILURE() << joined(c.words) << " was parsed as a command";
      continue;
    }
    EXPECT_EQ(first_line(exit->text), c.first_line) << joined(c.words);
    EXPECT_EQ(exit->to_stderr, c.to_stderr) << joined(c.words);
    EXPECT_EQ(exit->exit_code, c.exit_code) << joined(c.words);
  }
  // The loop compares first lines only; this makes sure that nothing follows the version but its
  // newline.
  EXPECT_EQ(std::get<ParserExit>(parse({"--version"})).text, "pivra 0.5.2\n");
}

// Hiding affects the help pages alone: the same items must still parse when they are given.
TEST(Grammar, HiddenItemsAreLeftOutOfHelpButParse) {
  const std::string top = std::get<ParserExit>(parse({"--help"})).text;
  EXPECT_EQ(top.find("agent-hook"), std::string::npos) << top;

  const std::string hook = std::get<ParserExit>(parse({"hook", "--help"})).text;
  // The two visible items come first to prove that this is the right page; the absence checks
  // below would also pass on an empty or unrelated text.
  EXPECT_NE(hook.find("<SHELL>"), std::string::npos) << hook;
  EXPECT_NE(hook.find("--threshold <THRESHOLD>"), std::string::npos) << hook;
  // The search is for the upper-case value name, the form in which a positional appears on a help
  // page.
  EXPECT_EQ(hook.find("PAYLOAD"), std::string::npos) << hook;
  EXPECT_EQ(hook.find("--wait"), std::string::npos) << hook;
  // Looks for the help text as well, which could remain even if the option's name were left out.
  EXPECT_EQ(hook.find("seconds a permission card waits"), std::string::npos) << hook;

  // Zero is a valid wait, unlike the zero days that `usage` refuses.
  expect_accepted({
      {{"agent-hook", "gemini", "--wait", "0"}, AgentHook{.agent = "gemini", .wait = 0}},
      {{"hook", "codex", "{}", "--wait", "30"}, Hook{.shell = "codex", .payload = "{}", .threshold = "10s", .wait = 30}},
  });
}

} // namespace
} // namespace pivra::cli
