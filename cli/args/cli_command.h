#pragma once
// The typed result of a successful parse: one record per subcommand. Values
// that need interpreting (durations, progress, button texts) stay as typed;
// the subcommands read them. Every member has an initializer so that a record
// can be written with designated initializers naming only what matters.

#include "core/activity/activity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pivra::cli {

// The ten activity fields shared by push and update.
struct Fields {
  std::optional<std::string> subtitle{};
  std::optional<std::string> icon{};
  std::optional<std::string> progress{};
  std::optional<ActivityState> state{};
  std::optional<ActivityPriority> priority{};
  std::optional<ActivityTemplate> template_{};
  std::optional<std::string> ttl{};
  std::optional<std::string> countdown{};
  bool elapsed = false;
  std::vector<std::string> actions{};  // every --action text, in the order given

  bool operator==(const Fields&) const = default;
};

struct PushArgs {
  std::string title{};
  std::optional<std::string> id{};
  std::string source{};  // "cli" unless given
  Fields fields{};
  bool json = false;

  bool operator==(const PushArgs&) const = default;
};

struct UpdateArgs {
  std::string id{};
  std::optional<std::string> title{};
  Fields fields{};

  bool operator==(const UpdateArgs&) const = default;
};

struct DoneArgs {
  std::string id{};
  bool error = false;
  std::optional<std::string> title{};
  std::optional<std::string> subtitle{};
  std::string ttl{};  // a duration, "8s" unless given

  bool operator==(const DoneArgs&) const = default;
};

struct RmArgs {
  std::string id{};
  bool operator==(const RmArgs&) const = default;
};

struct LsArgs {
  bool json = false;
  bool operator==(const LsArgs&) const = default;
};

struct RunArgs {
  std::optional<std::string> title{};
  std::vector<std::string> command{};  // at least one word

  bool operator==(const RunArgs&) const = default;
};

struct TimerArgs {
  std::string duration{};
  std::vector<std::string> label{};

  bool operator==(const TimerArgs&) const = default;
};

struct WatchArgs {
  bool json = false;
  bool actions = false;

  bool operator==(const WatchArgs&) const = default;
};

struct FocusArgs {
  std::vector<std::string> args{};
  bool operator==(const FocusArgs&) const = default;
};

struct UsageArgs {
  std::uint32_t days = 1;
  bool json = false;

  bool operator==(const UsageArgs&) const = default;
};

struct StatusArgs {
  bool operator==(const StatusArgs&) const = default;
};

struct AgentsInstallArgs {
  std::optional<std::string> agent{};
  std::uint32_t wait = 60;
  std::optional<std::string> settings{};
  std::optional<std::string> exe{};

  bool operator==(const AgentsInstallArgs&) const = default;
};

struct AgentsRemoveArgs {
  std::optional<std::string> agent{};
  std::optional<std::string> settings{};

  bool operator==(const AgentsRemoveArgs&) const = default;
};

struct AgentsStatusArgs {
  std::optional<std::string> agent{};
  std::optional<std::string> settings{};

  bool operator==(const AgentsStatusArgs&) const = default;
};

using AgentsCommand = std::variant<AgentsInstallArgs, AgentsRemoveArgs, AgentsStatusArgs>;

// The hidden command the coding agents' hooks run.
struct AgentHook {
  std::string agent{};
  std::optional<std::string> payload{};
  std::uint64_t wait = 60;

  bool operator==(const AgentHook&) const = default;
};

struct Hook {
  std::string shell{};
  std::optional<std::string> payload{};
  std::string threshold{};  // a duration, "10s" unless given
  std::uint64_t wait = 60;

  bool operator==(const Hook&) const = default;
};

// In dispatch order.
using CliCommand = std::variant<PushArgs, UpdateArgs, DoneArgs, RmArgs, LsArgs, RunArgs, TimerArgs, WatchArgs,
                                FocusArgs, UsageArgs, StatusArgs, AgentsCommand, AgentHook, Hook>;

} // namespace pivra::cli
