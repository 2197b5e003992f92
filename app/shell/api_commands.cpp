#include "app/shell/api_commands.h"

#include "app/shell/shell_records.h"

namespace pivra {
namespace {

CommandResult get_api_details(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  std::lock_guard lock(state->api->lock);
  bool enabled = snapshot_settings(state->settings).api_enabled;
  const ApiHandle* handle = state->api->handle ? &*state->api->handle : nullptr;
  return reply_json_text(api_details_json(api_details(enabled, handle, state->data_dir)));
}

// The slot stays locked while api.json is rewritten, so two requests cannot
// leave the file and the running API with different tokens.
CommandResult regenerate_token(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  std::lock_guard lock(state->api->lock);
  if (!state->api->handle) return command_failed(std::string(kApiNotRunningText));
  Result<std::string> token = rotate_api_token(*state->api->handle);
  if (!token) return command_failed(token.error().message);
  return reply_value(*token);
}

} // namespace

void register_api_commands(CommandTable& table) {
  table.add("get_api_details", CommandKind::sync, get_api_details);
  table.add_queued("regenerate_token", "api token", regenerate_token);
}

} // namespace pivra
