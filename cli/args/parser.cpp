/*
 * Walks the words from left to right with one LevelParser for each command on the way. A level
 * handles its own options and positionals; at a subcommand it creates a LevelParser for the rest
 * and stores the result in its own Matches. All levels advance the same counter, which lives in
 * parse_arguments. The first help, version or error result ends the run and is passed up
 * unchanged. Missing arguments and defaults are settled in finish, once the words are used up.
 */
#include "cli/args/parser.h"

#include "cli/args/help.h"
#include "cli/args/value_parsers.h"
#include "core/text/unicode.h"

#include <fmt/format.h>

namespace pivra::cli {
namespace {

bool begins_with_dash(std::string_view word) { return !word.empty() && word[0] == '-'; }

// One level of the command line: a command and the words after its name.
class LevelParser {
 public:
  // Holds references to the command, the words and the counter, and pointers into command.args, so
  // all of them must outlive this object. It is good for one parse, since finish moves matches_
  // out.
  LevelParser(const CommandDef& command, std::string path, const std::vector<std::string>& words, std::size_t& pos)
      : command_(command), path_(std::move(path)), words_(words), pos_(pos) {
    for (const ArgDef& arg : command_.args) {
      if (arg.form == ArgForm::Positional) positionals_.push_back(&arg);
    }
  }

  ParseOutcome parse() {
    const std::size_t first = pos_;
    while (pos_ < words_.size()) {
      const std::string& word = words_[pos_];
      // Once a trailing list has begun, it takes every further word as it is, even "--" or
      // "--help".
      if (list_started_) {
        if (auto exit = add_positional(word)) return std::move(*exit);
        ++pos_;
        continue;
      }
      if (!options_ended_ && word == "--") {
        // The first "--" is dropped and switches option matching off; a later one is treated like
        // an ordinary word.
        options_ended_ = true;
        if (trailing_list_is_next()) list_started_ = true;
        ++pos_;
        continue;
      }
      if (!options_ended_ && begins_with_dash(word)) {
        // No ++pos_ here: parse_option moves the counter itself, because an option may use one
        // word or two.
        if (auto exit = parse_option(word)) return std::move(*exit);
        continue;
      }
      if (!command_.subcommands.empty()) return parse_subcommand(word);
      if (auto exit = add_positional(word)) return std::move(*exit);
      ++pos_;
    }
    if (!command_.subcommands.empty()) {
      // The page is shown only if this level got no words at all. `pivra` alone prints it, while
      // `pivra --` has used a word and gets the error below.
      if (command_.help_when_bare && pos_ == first) return ParserExit{format_help(command_, path_), true, 2};
      return usage_error("a subcommand is required but one was not provided");
    }
    return finish();
  }

 private:
  ParserExit usage_error(std::string_view message) const {
    return ParserExit{format_usage_error(command_, path_, message), true, 2};
  }

  ParserExit unexpected(std::string_view word) const {
    return usage_error(fmt::format("unexpected argument '{}' found", sanitize_utf8(word)));
  }

  bool trailing_list_is_next() const {
    return next_positional_ < positionals_.size() && positionals_[next_positional_]->list == ListKind::TrailingList;
  }

  const ArgDef* find_long(std::string_view name) const {
    for (const ArgDef& arg : command_.args) {
      if (arg.form != ArgForm::Positional && arg.long_name == name) return &arg;
    }
    return nullptr;
  }

  const ArgDef* find_short(char c) const {
    for (const ArgDef& arg : command_.args) {
      if (arg.form != ArgForm::Positional && arg.short_name == c) return &arg;
    }
    return nullptr;
  }

  // A word beginning with "-" outside a trailing list.
  std::optional<ParserExit> parse_option(const std::string& word) {
    std::string_view name;
    std::optional<std::string_view> attached;
    const ArgDef* arg = nullptr;
    bool is_help = false;
    bool is_version = false;
    // Recognizes "--name", "--name=value" and "-x". Other forms, such as "-p40", "-ab" or a single
    // "-", match neither branch, leave arg null and count as unknown.
    if (word.size() > 2 && word[1] == '-') {
      std::string_view body = std::string_view(word).substr(2);
      const std::size_t eq = body.find('=');
      name = body.substr(0, eq);
      // An optional keeps "--name=" (an empty value) apart from "--name" (no value).
      if (eq != std::string_view::npos) attached = body.substr(eq + 1);
      is_help = name == "help";
      is_version = name == "version" && !command_.version.empty();
      if (!is_help && !is_version) arg = find_long(name);
    } else if (word.size() == 2 && word[1] != '-') {
      is_help = word[1] == 'h';
      is_version = word[1] == 'V' && !command_.version.empty();
      if (!is_help && !is_version) arg = find_short(word[1]);
    }

    if (is_help || is_version) {
      // Only the long form can set attached, so name is filled in here.
      if (attached) return unexpected_value(*attached, "--" + std::string(name));
      if (is_help) return ParserExit{format_help(command_, path_), false, 0};
      return ParserExit{fmt::format("{} {}\n", command_.name, command_.version), false, 0};
    }
    if (arg == nullptr) {
      // An unknown dash word starts the trailing list if that is the next positional, so the list
      // can begin with such a word without "--" before it. Options of this command were matched
      // first and are not swallowed.
      if (trailing_list_is_next()) {
        list_started_ = true;
        if (auto exit = add_positional(word)) return exit;
        ++pos_;
        return std::nullopt;
      }
      return unexpected(word);
    }
    ++pos_;

    ArgValues& values = matches_.args[std::string(arg->id)];
    if (values.occurrences > 0 && !arg->repeatable) {
      return usage_error(fmt::format("the argument '{}' cannot be used multiple times", display_name(*arg)));
    }
    ++values.occurrences;
    if (!arg->takes_value()) {
      if (attached) return unexpected_value(*attached, display_name(*arg));
      return std::nullopt;
    }

    std::string value;
    if (attached) {
      value = std::string(*attached);
    } else if (pos_ < words_.size() && !begins_with_dash(words_[pos_])) {
      value = words_[pos_++];
    } else {
      return usage_error(fmt::format("a value is required for '{}' but none was supplied", display_name(*arg)));
    }
    if (auto exit = check(*arg, value)) return exit;
    values.values.push_back(std::move(value));
    return std::nullopt;
  }

  ParserExit unexpected_value(std::string_view value, std::string_view display) const {
    return usage_error(
        fmt::format("unexpected value '{}' for '{}' found; no more were expected", sanitize_utf8(value), display));
  }

  std::optional<ParserExit> check(const ArgDef& arg, std::string_view value) const {
    // Must come first, because the message below quotes value without sanitize_utf8.
    if (!is_valid_utf8(value)) return usage_error("invalid UTF-8 was detected");
    Status status = check_value(arg.type, value);
    if (!status) {
      return usage_error(
          fmt::format("invalid value '{}' for '{}': {}", value, display_name(arg), status.error().message));
    }
    return std::nullopt;
  }

  std::optional<ParserExit> add_positional(const std::string& word) {
    if (next_positional_ >= positionals_.size()) return unexpected(word);
    const ArgDef& arg = *positionals_[next_positional_];
    if (auto exit = check(arg, word)) return exit;
    ArgValues& values = matches_.args[std::string(arg.id)];
    ++values.occurrences;
    values.values.push_back(word);
    // Only a Single positional makes room for the next one. Any other kind keeps taking words, so
    // a positional after it would never be filled.
    if (arg.list == ListKind::Single) ++next_positional_;
    if (arg.list == ListKind::TrailingList) list_started_ = true;
    return std::nullopt;
  }

  ParseOutcome parse_subcommand(const std::string& name) {
    if (name == "help") return help_subcommand();
    const CommandDef* sub = command_.find_subcommand(name);
    if (sub == nullptr) {
      return usage_error(fmt::format("the subcommand '{}' wasn't recognized", sanitize_utf8(name)));
    }
    ++pos_;
    // The child reads to the end of the words, so after its success this level only has finish
    // left to do.
    ParseOutcome outcome = LevelParser(*sub, path_ + " " + std::string(sub->name), words_, pos_).parse();
    if (auto* exit = std::get_if<ParserExit>(&outcome)) return std::move(*exit);
    matches_.subcommand = std::string(sub->name);
    matches_.sub = std::make_unique<Matches>(std::get<Matches>(std::move(outcome)));
    return finish();
  }

  // "help" followed by the names of nested subcommands.
  ParseOutcome help_subcommand() {
    // Walks down the table by name and extends the path alongside, so `pivra help push` gives the
    // page of `pivra push --help`.
    ++pos_;
    const CommandDef* target = &command_;
    std::string path = path_;
    for (; pos_ < words_.size(); ++pos_) {
      const std::string& name = words_[pos_];
      // A repeated "help" is skipped: "help help push" equals "help push".
      if (name == "help") continue;
      const CommandDef* sub = target->find_subcommand(name);
      if (sub == nullptr) {
        return ParserExit{format_usage_error(*target, path,
                                             fmt::format("the subcommand '{}' wasn't recognized", sanitize_utf8(name))),
                          true, 2};
      }
      target = sub;
      path += " " + std::string(sub->name);
    }
    return ParserExit{format_help(*target, path), false, 0};
  }

  // Runs last, so --help or an earlier error wins over a missing argument. A default is added with
  // occurrences left at 0, which makes has true but flag false, and it does not pass through
  // check.
  ParseOutcome finish() {
    for (const ArgDef& arg : command_.args) {
      if (matches_.has(arg.id)) continue;
      if (arg.required) {
        return usage_error(fmt::format("the following required argument was not provided: {}", display_name(arg)));
      }
      if (arg.default_value) matches_.args[std::string(arg.id)].values.push_back(*arg.default_value);
    }
    return std::move(matches_);
  }

  const CommandDef& command_;
  std::string path_;
  const std::vector<std::string>& words_;
  std::size_t& pos_;
  std::vector<const ArgDef*> positionals_;
  std::size_t next_positional_ = 0;
  bool options_ended_ = false;
  bool list_started_ = false;
  Matches matches_;
};

} // namespace

// The result owns its strings, so it may outlive both top and words.
ParseOutcome parse_arguments(const CommandDef& top, std::string_view program_name,
                             const std::vector<std::string>& words) {
  std::size_t pos = 0;
  return LevelParser(top, std::string(program_name), words, pos).parse();
}

} // namespace pivra::cli
