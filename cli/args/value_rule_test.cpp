// One rule over the whole command table: a value that the command line cannot
// take is a usage error (exit 2) that names the argument, and a value of the
// same kind that it can take parses. Every argument of every command, hidden
// ones too, is tried through the parser.

#include "cli/args/cli_definition.h"
#include "cli/args/parser.h"
#include "cli/args/read_command.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pivra::cli {
namespace {

struct Samples {
  std::vector<std::string> refused;
  std::string taken;
};

// For each kind of value: values it refuses (bad numbers, out of range, bad
// durations, zero where zero means nothing, unknown names) and one it takes.
const std::map<ValueType, Samples>& samples() {
  static const std::map<ValueType, Samples> table{
      {ValueType::Text, {{}, "x"}},
      {ValueType::U32, {{"abc", "-1", "4294967296", "1.5", ""}, "7"}},
      {ValueType::U64, {{"abc", "-1", "18446744073709551616", ""}, "7"}},
      {ValueType::Count, {{"0", "abc", "-1", ""}, "7"}},
      {ValueType::State, {{"bogus", ""}, "error"}},
      {ValueType::Priority, {{"bogus"}, "high"}},
      {ValueType::Template, {{"bogus"}, "level"}},
      {ValueType::Duration, {{"abc", "5x", "-5m", ""}, "5m"}},
      {ValueType::PositiveDuration, {{"0", "0s", "abc", "-5m", "5x"}, "5m"}},
      {ValueType::Ttl, {{"0", "8d", "7d1ms", "abc", "-5m"}, "10s"}},
      {ValueType::Progress, {{"abc", "150", "101%", "-0.5", "nan"}, "40%"}},
      {ValueType::Shell, {{"fish", "", "sh"}, "bash"}},
      {ValueType::Action, {{"", "=https://example.invalid", "  "}, "OK"}},
      {ValueType::AgentList, {{"fish", "claude,fish"}, "codex,gemini"}},
  };
  return table;
}

struct Place {
  std::vector<std::string> path;  // the command's words after the program
  const CommandDef* command;
};

void collect(const CommandDef& command, std::vector<std::string> path, std::vector<Place>& out) {
  if (!command.args.empty() || command.subcommands.empty()) out.push_back({path, &command});
  for (const CommandDef& sub : command.subcommands) {
    std::vector<std::string> deeper = path;
    deeper.emplace_back(sub.name);
    collect(sub, std::move(deeper), out);
  }
}

const Samples& samples_of(const ArgDef& arg) { return samples().at(arg.type); }

// The command's words with `tested` given `value`, every other required
// argument (and every positional before the tested one) given a value it
// takes. Options are written as "--name=value" and positionals follow "--",
// so that a value beginning with "-" reaches the argument.
std::vector<std::string> command_line(const Place& place, const ArgDef& tested, const std::string& value) {
  std::vector<std::string> words = place.path;
  std::vector<std::string> positionals;
  bool before_tested = tested.form == ArgForm::Positional;
  for (const ArgDef& arg : place.command->args) {
    const bool is_tested = &arg == &tested;
    if (arg.form == ArgForm::Positional) {
      if (is_tested) {
        positionals.push_back(value);
        before_tested = false;
      } else if (arg.required || before_tested) {
        positionals.push_back(samples_of(arg).taken);
      }
    } else if (is_tested) {
      words.push_back("--" + std::string(arg.long_name) + "=" + value);
    } else if (arg.required) {
      words.push_back("--" + std::string(arg.long_name) + "=" + samples_of(arg).taken);
    }
  }
  if (!positionals.empty()) words.emplace_back("--");
  words.insert(words.end(), positionals.begin(), positionals.end());
  return words;
}

std::string line_text(const std::vector<std::string>& words) {
  std::string out = "pivra";
  for (const auto& word : words) out += " [" + word + "]";
  return out;
}

TEST(ValueRule, EveryArgumentRefusesWhatItCannotTakeWithTwoAndItsName) {
  const CommandDef top = build_cli_definition();
  std::vector<Place> places;
  collect(top, {}, places);
  std::set<ValueType> seen_types;
  std::size_t arguments = 0;
  for (const Place& place : places) {
    for (const ArgDef& arg : place.command->args) {
      if (!arg.takes_value()) continue;
      ++arguments;
      seen_types.insert(arg.type);
      ASSERT_TRUE(samples().count(arg.type)) << "no sample values for the type of " << display_name(arg);
      const Samples& kind = samples_of(arg);

      const std::vector<std::string> good = command_line(place, arg, kind.taken);
      ParseOutcome taken = parse_arguments(top, "pivra", good);
      if (auto* exit = std::get_if<ParserExit>(&taken)) {
        ADD_FAILURE() << line_text(good) << " was refused: " << exit->text;
      } else {
        EXPECT_TRUE(read_cli_command(std::get<Matches>(std::move(taken)))) << line_text(good);
      }

      for (const std::string& value : kind.refused) {
        const std::vector<std::string> bad = command_line(place, arg, value);
        ParseOutcome refused = parse_arguments(top, "pivra", bad);
        const auto* exit = std::get_if<ParserExit>(&refused);
        if (exit == nullptr) {
          ADD_FAILURE() << line_text(bad) << " was taken";
          continue;
        }
        EXPECT_EQ(exit->exit_code, 2) << line_text(bad);
        EXPECT_TRUE(exit->to_stderr) << line_text(bad);
        const std::string first = exit->text.substr(0, exit->text.find('\n'));
        EXPECT_NE(first.find("'" + display_name(arg) + "'"), std::string::npos) << line_text(bad) << "\n" << first;
        EXPECT_NE(first.find("'" + value + "'"), std::string::npos) << line_text(bad) << "\n" << first;
      }
    }
  }
  EXPECT_GE(arguments, 40u) << "the walk missed commands";
  // Every kind that the table offers is in use, so no sample row is dead.
  for (const auto& [type, kind] : samples()) EXPECT_TRUE(seen_types.count(type)) << static_cast<int>(type);
}

// The cases that once ended with 1 (after reading) or 0 (taken) now end
// with 2 at the parser, before anything is sent.
TEST(ValueRule, ValuesOnceTakenOrRefusedLate) {
  const std::vector<std::vector<std::string>> cases{
      {"push", "x", "-p", "abc"},      {"push", "x", "-p", "150"},   {"push", "x", "--ttl", "0"},
      {"push", "x", "--ttl", "8d"},    {"update", "x", "--ttl=0"},   {"done", "x", "--ttl", "8d"},
      {"timer", "abc"},                {"timer", "0"},               {"hook", "fish"},
      {"usage", "--days", "0"},        {"push", "x", "--countdown", "0"},
      {"push", "x", "-a", "=https://example.invalid"},               {"agents", "status", "--agent", "fish"},
  };
  for (const auto& words : cases) {
    ParseOutcome outcome = parse_arguments(build_cli_definition(), "pivra", words);
    const auto* exit = std::get_if<ParserExit>(&outcome);
    ASSERT_NE(exit, nullptr) << line_text(words) << " was taken";
    EXPECT_EQ(exit->exit_code, 2) << line_text(words);
    EXPECT_EQ(exit->text.rfind("error: invalid value '", 0), 0u) << exit->text;
  }
}

} // namespace
} // namespace pivra::cli
