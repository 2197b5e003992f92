#pragma once
// The native commands the pages may call: name, kind and handler. Each owner
// of commands adds its own rows through a registration function of its
// module (register_settings_commands and the like); the table is complete
// before the shell is built and never changes afterwards.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/command_call.h"
#include "app/shell/command_result.h"

namespace pivra {

// Synchronous commands run and reply on the windowing thread, at once,
// whatever else is out, and must stay short; serial ones are commands whose
// work may wait on the disk, a device or another program: each runs on the
// queue its row names, off the windowing thread, one at a time in the order
// the pages sent them, beside the other queues; asynchronous ones run on the
// runtime's pool for blocking work, beside each other; deferred ones start
// on the windowing thread and reply later, through the reply they are
// handed, once work elsewhere has ended.
enum class CommandKind { sync, serial, async, deferred };

using CommandHandler = std::function<CommandResult(CommandCall& call)>;

// Receives the one reply of a call, on the windowing thread.
using ReplySink = std::function<void(CommandResult)>;

// Must call `reply` exactly once, on the windowing thread (from elsewhere
// through the shell's post).
using DeferredHandler = std::function<void(CommandCall& call, ReplySink reply)>;

// For a level that a slider sends at every step: calls of the same key
// (what the arguments say besides the level; empty for one level only) are
// one setting, of which only the newest value matters.
using NewestWins = std::function<std::string(const nlohmann::ordered_json& args)>;

struct CommandRow {
  CommandKind kind = CommandKind::sync;
  CommandHandler handler;
  DeferredHandler deferred;
  std::string queue;  // serial rows: the queue they run on
  // Serial rows: when set, a call that has not started yet is replaced by a
  // newer one of the same key, and replies as done once that one is queued.
  NewestWins newest_wins;
};

class CommandTable {
 public:
  // False (and the first row kept) when the name is already taken. A serial
  // row added here runs on a queue of its own, named as it is.
  bool add(std::string name, CommandKind kind, CommandHandler handler);
  // A serial row on the named queue: the saves of one store share a queue,
  // so they keep their order.
  bool add_queued(std::string name, std::string queue, CommandHandler handler, NewestWins newest_wins = nullptr);
  bool add_deferred(std::string name, DeferredHandler handler);
  // Exact, case-sensitive match of the whole name; null when unknown.
  const CommandRow* find(std::string_view name) const;
  std::size_t size() const { return rows_.size(); }

 private:
  std::map<std::string, CommandRow, std::less<>> rows_;
};

} // namespace pivra
