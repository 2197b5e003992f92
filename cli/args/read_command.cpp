/*
 * Picks a branch by subcommand name and moves the text values from that subcommand's matches into
 * the matching record. A Reader notes the first failure while the branch goes on filling the
 * record with empty values, and finish then returns either the error or the record. Because
 * reading a value removes it, each one can be taken only once, and read_fields must find its ids
 * untouched. `agents` has subcommands of its own, so read_agents works one level deeper.
 */
#include "cli/args/read_command.h"

#include "cli/args/value_parsers.h"

#include <fmt/format.h>

namespace pivra::cli {
namespace {

// Takes values out of one command's matches and remembers the first one
// that is missing or does not read, so a record can be filled in one pass.
class Reader {
 public:
  explicit Reader(Matches& matches) : matches_(matches) {}

  // Returns an empty string on failure, so the result counts only after finish has checked the
  // Reader. A default satisfies it too: without --source, push still reads "cli" here.
  std::string required(std::string_view id) {
    std::optional<std::string> value = matches_.take_value(id);
    if (!value) fail(fmt::format("the following required argument was not provided: {}", id));
    return value.value_or(std::string());
  }

  std::optional<std::string> optional(std::string_view id) { return matches_.take_value(id); }
  std::vector<std::string> list(std::string_view id) { return matches_.take_values(id); }
  bool flag(std::string_view id) { return matches_.flag(id); }

  template <class T>
  T number(std::string_view id, Result<T> (*parse)(std::string_view)) {
    const std::string text = required(id);
    // Stops after any failure so far, even one from another argument, since only the first message
    // is kept.
    if (failed()) return T{};
    Result<T> value = parse(text);
    if (!value) {
      fail(value.error().message);
      return T{};
    }
    return *value;
  }

  bool failed() const { return error_.has_value(); }
  // Dereferences error_, so it may be called only when failed() is true.
  Error take_error() { return Error{std::move(*error_)}; }

 private:
  void fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }

  Matches& matches_;
  std::optional<std::string> error_;
};

// Gives nullopt both for an absent value and for a text that parse refuses; no Reader is told of
// the second case.
template <class Enum>
std::optional<Enum> optional_enum(Matches& matches, std::string_view id, Result<Enum> (*parse)(std::string_view)) {
  std::optional<std::string> text = matches.take_value(id);
  if (!text) return std::nullopt;
  Result<Enum> value = parse(*text);
  if (!value) return std::nullopt;
  return *value;
}

Error missing_subcommand() { return Error{"a subcommand is required but one was not provided"}; }

Error unrecognized(std::string_view name) { return Error{fmt::format("the subcommand '{}' wasn't recognized", name)}; }

// The record argument is complete before this body runs and the Reader comes by reference, so a
// failure inside RmArgs{r.required("id")} is already noted when failed() is asked.
template <class Record>
Result<CliCommand> finish(Reader& reader, Record record) {
  if (reader.failed()) return reader.take_error();
  return CliCommand{std::move(record)};
}

Result<CliCommand> read_agents(Matches& agents) {
  if (!agents.sub) return missing_subcommand();
  Matches& m = *agents.sub;
  Reader r(m);
  if (agents.subcommand == "install") {
    AgentsInstallArgs args;
    args.agent = r.optional("agent");
    // Since number builds on required, "wait" must be given or have a default; otherwise the whole
    // command fails.
    args.wait = r.number<std::uint32_t>("wait", parse_u32_arg);
    args.settings = r.optional("settings");
    args.exe = r.optional("exe");
    return finish(r, AgentsCommand{std::move(args)});
  }
  if (agents.subcommand == "remove") {
    return finish(r, AgentsCommand{AgentsRemoveArgs{r.optional("agent"), r.optional("settings")}});
  }
  if (agents.subcommand == "status") {
    return finish(r, AgentsCommand{AgentsStatusArgs{r.optional("agent"), r.optional("settings")}});
  }
  return unrecognized(agents.subcommand);
}

} // namespace

// Shares the Matches with the caller's Reader but reports nothing to it. Absent fields stay empty,
// so update can tell which ones were named on the command line.
Fields read_fields(Matches& m) {
  Fields fields;
  fields.subtitle = m.take_value("subtitle");
  fields.icon = m.take_value("icon");
  fields.progress = m.take_value("progress");
  fields.state = optional_enum<ActivityState>(m, "state", parse_state_arg);
  fields.priority = optional_enum<ActivityPriority>(m, "priority", parse_priority_arg);
  fields.template_ = optional_enum<ActivityTemplate>(m, "template", parse_template_arg);
  fields.ttl = m.take_value("ttl");
  fields.countdown = m.take_value("countdown");
  fields.elapsed = m.flag("elapsed");
  fields.actions = m.take_values("actions");
  return fields;
}

Result<CliCommand> read_cli_command(Matches top) {
  if (!top.sub) return missing_subcommand();
  // Stays valid throughout, because top is held by value and the reads below touch only its sub.
  const std::string& name = top.subcommand;
  Matches& m = *top.sub;
  Reader r(m);

  if (name == "push") {
    PushArgs args;
    args.title = r.required("title");
    args.id = r.optional("id");
    args.source = r.required("source");
    args.fields = read_fields(m);
    args.json = r.flag("json");
    return finish(r, std::move(args));
  }
  if (name == "update") {
    UpdateArgs args;
    args.id = r.required("id");
    args.title = r.optional("title");
    args.fields = read_fields(m);
    return finish(r, std::move(args));
  }
  if (name == "done") {
    DoneArgs args;
    args.id = r.required("id");
    args.error = r.flag("error");
    args.title = r.optional("title");
    args.subtitle = r.optional("subtitle");
    // Unlike in read_fields, where a missing ttl is accepted, done fails without one. Its two
    // shared fields are read directly for that reason.
    args.ttl = r.required("ttl");
    return finish(r, std::move(args));
  }
  if (name == "rm") return finish(r, RmArgs{r.required("id")});
  if (name == "ls") return finish(r, LsArgs{r.flag("json")});
  if (name == "run") {
    RunArgs args;
    args.title = r.optional("title");
    args.command = r.list("command");
    return finish(r, std::move(args));
  }
  if (name == "timer") {
    TimerArgs args;
    args.duration = r.required("duration");
    args.label = r.list("label");
    return finish(r, std::move(args));
  }
  // The values go to the record's members by position, so their order must follow the record's
  // declaration.
  if (name == "watch") return finish(r, WatchArgs{r.flag("json"), r.flag("actions")});
  if (name == "focus") return finish(r, FocusArgs{r.list("args")});
  if (name == "usage") {
    UsageArgs args;
    args.days = r.number<std::uint32_t>("days", parse_u32_arg);
    args.json = r.flag("json");
    return finish(r, std::move(args));
  }
  if (name == "status") return finish(r, StatusArgs{});
  // Here m is the `agents` level itself, and its own sub holds the values of install, remove or
  // status.
  if (name == "agents") return read_agents(m);
  if (name == "agent-hook") {
    AgentHook args;
    args.agent = r.required("agent");
    args.payload = r.optional("payload");
    args.wait = r.number<std::uint64_t>("wait", parse_u64_arg);
    return finish(r, std::move(args));
  }
  if (name == "hook") {
    Hook args;
    args.shell = r.required("shell");
    args.payload = r.optional("payload");
    args.threshold = r.required("threshold");
    args.wait = r.number<std::uint64_t>("wait", parse_u64_arg);
    return finish(r, std::move(args));
  }
  // Reached when the table accepts a name that has no branch above.
  return unrecognized(name);
}

} // namespace pivra::cli
