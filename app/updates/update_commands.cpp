#include "app/updates/update_commands.h"

#include "app/updates/update_check.h"
#include "app/updates/update_download.h"
#include "app/updates/update_records.h"

namespace pivra {
namespace {

// Runs on the runtime's pool for blocking work.
CommandResult check_for_updates(CommandCall& call) {
  auto state = call.state<UpdateRecords>();
  if (call.failed()) return call.refusal();
  return reply_value(update_check_json(check_for_update(*state->updates, false)));
}

// The service address, or null: the page says when nothing is checked.
CommandResult get_update_address(CommandCall& call) {
  auto state = call.state<UpdateRecords>();
  if (call.failed()) return call.refusal();
  if (state->updates->service_url.empty()) return reply_null();
  return reply_value(state->updates->service_url);
}

// Says nothing when no download starts (none known, or one running).
CommandResult start_update(CommandCall& call) {
  auto state = call.state<UpdateRecords>();
  if (call.failed()) return call.refusal();
  start_update_download(state->updates);
  return reply_null();
}

} // namespace

void register_update_commands(CommandTable& table) {
  table.add("check_for_updates", CommandKind::async, check_for_updates);
  table.add("start_update", CommandKind::sync, start_update);
  table.add("get_update_address", CommandKind::sync, get_update_address);
}

} // namespace pivra
