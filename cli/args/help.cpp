/*
 * Turns a CommandDef into printable text without keeping any state. A page takes two passes:
 * sections_of collects titled rows of a left and a right text and drops the hidden ones, then
 * format_help measures the widest left text and pads the others to it. format_usage serves both
 * the page and the error text, so a command shows the same usage line in both.
 */
#include "cli/args/help.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pivra::cli {
namespace {

struct Entry {
  std::string left;
  std::string right;
};

struct Section {
  std::string_view title;
  std::vector<Entry> entries;
};

std::string option_left(const ArgDef& arg) {
  // Without a short letter, four spaces stand in for "-s, ", so the long names of all options line
  // up.
  std::string left = arg.short_name != 0 ? std::string{'-', arg.short_name, ',', ' '} : std::string(4, ' ');
  left += "--";
  left += arg.long_name;
  if (arg.takes_value()) left += " <" + value_name(arg) + ">";
  return left;
}

std::string with_default(const ArgDef& arg) {
  std::string text(arg.help);
  if (arg.default_value) {
    if (!text.empty()) text += ' ';
    text += "[default: " + *arg.default_value + "]";
  }
  return text;
}

// Looks only at options from the table. The built-in -h and -V do not count, which is why the
// top-level usage line is "pivra <COMMAND>" without [OPTIONS].
bool has_visible_options(const CommandDef& command) {
  return std::any_of(command.args.begin(), command.args.end(),
                     [](const ArgDef& a) { return a.form != ArgForm::Positional && !a.hidden; });
}

std::vector<Section> sections_of(const CommandDef& command) {
  std::vector<Section> sections;
  if (!command.subcommands.empty()) {
    Section commands{"Commands", {}};
    for (const CommandDef& sub : command.subcommands) {
      if (!sub.hidden) commands.entries.push_back({std::string(sub.name), std::string(sub.about)});
    }
    // The parser answers "help" before it searches the table, so the row is added by hand here.
    commands.entries.push_back({"help", "Print this message or the help of the given subcommand(s)"});
    sections.push_back(std::move(commands));
  }
  Section arguments{"Arguments", {}};
  Section options{"Options", {}};
  for (const ArgDef& arg : command.args) {
    if (arg.hidden) continue;
    if (arg.form == ArgForm::Positional) {
      arguments.entries.push_back({display_name(arg), with_default(arg)});
    } else {
      options.entries.push_back({option_left(arg), with_default(arg)});
    }
  }
  // This row means that Options is never empty, so unlike Arguments it is pushed without a check.
  options.entries.push_back({"-h, --help", "Print help"});
  if (!command.version.empty()) options.entries.push_back({"-V, --version", "Print version"});
  if (!arguments.entries.empty()) sections.push_back(std::move(arguments));
  sections.push_back(std::move(options));
  return sections;
}

} // namespace

std::string format_usage(const CommandDef& command, std::string_view path) {
  std::string usage(path);
  if (has_visible_options(command)) usage += " [OPTIONS]";
  for (const ArgDef& arg : command.args) {
    if (arg.form == ArgForm::Positional && !arg.hidden) usage += " " + display_name(arg);
  }
  if (!command.subcommands.empty()) usage += " <COMMAND>";
  return usage;
}

std::string format_help(const CommandDef& command, std::string_view path) {
  const std::vector<Section> sections = sections_of(command);
  // One width, in bytes, serves every section. On the push page "    --countdown <COUNTDOWN>" is
  // widest with 27, so "<TITLE>" gets 27 - 7 + 2 = 22 spaces. As no left text is longer than
  // width, the subtraction below cannot wrap around.
  std::size_t width = 0;
  for (const Section& section : sections) {
    for (const Entry& entry : section.entries) width = std::max(width, entry.left.size());
  }

  std::string out(command.about);
  out += "\n\nUsage: " + format_usage(command, path) + "\n";
  for (const Section& section : sections) {
    out += "\n";
    out += section.title;
    out += ":\n";
    for (const Entry& entry : section.entries) {
      out += "  " + entry.left;
      if (!entry.right.empty()) out += std::string(width - entry.left.size() + 2, ' ') + entry.right;
      out += "\n";
    }
  }
  if (!command.after_help.empty()) {
    out += "\n";
    out += command.after_help;
  }
  return out;
}

std::string format_usage_error(const CommandDef& command, std::string_view path, std::string_view message) {
  std::string out = "error: ";
  out += message;
  out += "\n\nUsage: " + format_usage(command, path) + "\n\nFor more information, try '--help'.\n";
  return out;
}

} // namespace pivra::cli
