#include "app/providers/provider_commands.h"

#include "app/shell/app_state.h"

namespace pivra {
namespace {

// A copy taken under the record's lock; both members null until a provider
// has written one.
CommandResult get_system_status(CommandCall& call) {
  auto state = call.state<AppState>();
  if (call.failed()) return call.refusal();
  return reply_json_text(write_system_status(state->system_status->copy()));
}

// The connected devices as the Bluetooth provider last listed them.
CommandResult get_bluetooth(CommandCall& call) {
  auto state = call.state<AppState>();
  if (call.failed()) return call.refusal();
  return reply_json_text(write_bluetooth_devices(state->bluetooth->copy()));
}

} // namespace

void register_provider_commands(CommandTable& table) {
  table.add("get_system_status", CommandKind::sync, get_system_status);
  table.add("get_bluetooth", CommandKind::sync, get_bluetooth);
}

} // namespace pivra
