/*
 * Builds the argument tables' entries and derives from them the names that messages show. The
 * three factories set only the identity, form and help of an argument; the chained `with_` and
 * `as_` calls supply the rest. Texts are held as views, so they must outlive the tables.
 */
#include "cli/args/command_table.h"

namespace pivra::cli {

ArgDef positional(std::string_view id, std::string_view help) {
  ArgDef arg;
  arg.id = id;
  arg.form = ArgForm::Positional;
  arg.help = help;
  return arg;
}

ArgDef option(std::string_view id, std::string_view long_name, std::string_view help) {
  ArgDef arg;
  arg.id = id;
  arg.form = ArgForm::Option;
  arg.long_name = long_name;
  arg.help = help;
  return arg;
}

ArgDef flag(std::string_view id, std::string_view long_name, std::string_view help) {
  ArgDef arg;
  arg.id = id;
  arg.form = ArgForm::Flag;
  arg.long_name = long_name;
  arg.help = help;
  return arg;
}

// The match is exact, case included. The pointer leads into `subcommands` and is valid only while
// that vector stays unchanged.
const CommandDef* CommandDef::find_subcommand(std::string_view wanted) const {
  for (const CommandDef& sub : subcommands) {
    if (sub.name == wanted) return &sub;
  }
  return nullptr;
}

std::string value_name(const ArgDef& arg) {
  std::string name(arg.id);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '-') c = '_';
  }
  return name;
}

std::string display_name(const ArgDef& arg) {
  switch (arg.form) {
    case ArgForm::Flag:
      return "--" + std::string(arg.long_name);
    case ArgForm::Option:
      return "--" + std::string(arg.long_name) + " <" + value_name(arg) + ">";
    case ArgForm::Positional:
      break;
  }
  // An optional list with the id `label` becomes "[LABEL]...".
  std::string name = arg.required ? "<" + value_name(arg) + ">" : "[" + value_name(arg) + "]";
  if (arg.list != ListKind::Single) name += "...";
  return name;
}

} // namespace pivra::cli
