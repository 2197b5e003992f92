#pragma once
// The native commands the pages may call: name, kind and handler. Each owner
// of commands adds its own rows through a registration function of its
// module (register_settings_commands and the like); the table is complete
// before the shell is built and never changes afterwards.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/shell/command_call.h"
#include "app/shell/command_result.h"

namespace pivra {

// Synchronous commands run and reply on the windowing thread and must stay
// short; serial ones are synchronous commands whose work may wait on the
// disk or a device: they run one at a time, in the order the pages sent
// them, on the runtime's serial queue, off the windowing thread; asynchronous
// ones run on the runtime's pool for blocking work, beside each other;
// deferred ones start on the windowing thread and reply later, through the
// reply they are handed, once work elsewhere has ended.
enum class CommandKind { sync, serial, async, deferred };

using CommandHandler = std::function<CommandResult(CommandCall& call)>;

// Receives the one reply of a call, on the windowing thread.
using ReplySink = std::function<void(CommandResult)>;

// Must call `reply` exactly once, on the windowing thread (from elsewhere
// through the shell's post).
using DeferredHandler = std::function<void(CommandCall& call, ReplySink reply)>;

struct CommandRow {
  CommandKind kind = CommandKind::sync;
  CommandHandler handler;
  DeferredHandler deferred;
};

class CommandTable {
 public:
  // False (and the first row kept) when the name is already taken.
  bool add(std::string name, CommandKind kind, CommandHandler handler);
  bool add_deferred(std::string name, DeferredHandler handler);
  // Exact, case-sensitive match of the whole name; null when unknown.
  const CommandRow* find(std::string_view name) const;
  std::size_t size() const { return rows_.size(); }

 private:
  std::map<std::string, CommandRow, std::less<>> rows_;
};

} // namespace pivra
