/*
 * Reads and switches the autostart entry for page commands; both handlers share reply_enabled,
 * which turns the entry's result or error into the reply.
 */
#include "app/shell/autostart_commands.h"

#include "app/shell/autostart_entry.h"

namespace pivra {
namespace {

CommandResult reply_enabled(const Result<bool>& enabled) {
  if (!enabled) return command_failed(enabled.error().message);
  return reply_value(*enabled);
}

CommandResult get_autostart(CommandCall& call) {
  auto entry = call.state<AutostartEntry>();
  if (call.failed()) return call.refusal();
  return reply_enabled(entry->is_enabled());
}

CommandResult set_autostart(CommandCall& call) {
  auto entry = call.state<AutostartEntry>();
  bool enabled = call.boolean("enabled");
  // The state lookup and the argument are both checked here, before entry is used, so a refused
  // call changes nothing on disk.
  if (call.failed()) return call.refusal();
  return reply_enabled(entry->set_enabled(enabled));
}

} // namespace

void register_autostart_commands(CommandTable& table) {
  table.add("get_autostart", CommandKind::sync, get_autostart);
  table.add_queued("set_autostart", "autostart", set_autostart);
}

} // namespace pivra
