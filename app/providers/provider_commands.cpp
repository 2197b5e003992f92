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

} // namespace

void register_provider_commands(CommandTable& table) {
  table.add("get_system_status", CommandKind::sync, get_system_status);
}

} // namespace pivra
