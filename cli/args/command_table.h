#pragma once
// The tables that describe a command line: commands with their arguments and
// subcommands. The parser, the help pages and the typed records all read the
// same tables, so a name or a text is written once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra::cli {

enum class ArgForm { Positional, Option, Flag };

// How an option's value is checked while parsing; every value is kept as text.
enum class ValueType {
  Text,
  U32,
  U64,
  Count,             // 1 and up
  State,
  Priority,
  Template,
  Duration,
  PositiveDuration,  // a duration of more than nothing
  Ttl,               // more than 0, at most 7 days
  Progress,
  Shell,
  Action,
  AgentList,
};

enum class ListKind {
  Single,
  // Takes every remaining positional word.
  List,
  // Like List, but also words beginning with "-" once the list has begun, and
  // a lone "--" before it is dropped.
  TrailingList,
};

struct ArgDef {
  std::string_view id;  // field name; its upper-case form is the value name
  ArgForm form = ArgForm::Positional;
  char short_name = 0;
  std::string_view long_name;
  bool required = false;
  bool repeatable = false;
  ListKind list = ListKind::Single;
  std::optional<std::string> default_value;
  ValueType type = ValueType::Text;
  std::string_view help;
  bool hidden = false;

  ArgDef with_short(char c) && { short_name = c; return std::move(*this); }
  ArgDef with_default(std::string text) && { default_value = std::move(text); return std::move(*this); }
  ArgDef with_type(ValueType t) && { type = t; return std::move(*this); }
  ArgDef as_required() && { required = true; return std::move(*this); }
  ArgDef as_repeatable() && { repeatable = true; return std::move(*this); }
  ArgDef as_hidden() && { hidden = true; return std::move(*this); }
  ArgDef as_list(ListKind kind) && { list = kind; return std::move(*this); }

  bool takes_value() const { return form != ArgForm::Flag; }
};

ArgDef positional(std::string_view id, std::string_view help);
ArgDef option(std::string_view id, std::string_view long_name, std::string_view help);
ArgDef flag(std::string_view id, std::string_view long_name, std::string_view help);

struct CommandDef {
  std::string_view name;
  std::string_view about;
  std::string_view after_help;  // shown below the options
  std::string_view version;     // only the top-level command has one
  bool hidden = false;
  // Called with nothing after its name, the command prints its help as a usage error.
  bool help_when_bare = false;
  std::vector<ArgDef> args;
  std::vector<CommandDef> subcommands;

  const CommandDef* find_subcommand(std::string_view wanted) const;
};

// "ID" for id, "ACTIONS" for actions.
std::string value_name(const ArgDef& arg);

// How messages and usage lines name an argument: "--state <STATE>", "--json",
// "<TITLE>", "[PAYLOAD]", "<COMMAND>...".
std::string display_name(const ArgDef& arg);

} // namespace pivra::cli
