#include "app/providers/provider_commands.h"

#include "app/providers/provider_records.h"

namespace pivra {
namespace {

// A copy taken under the record's lock; both members null until a provider
// has written one.
CommandResult get_system_status(CommandCall& call) {
  auto state = call.state<ProviderRecords>();
  if (call.failed()) return call.refusal();
  return reply_json_text(write_system_status(state->system_status->copy()));
}

// The connected devices as the Bluetooth provider last listed them.
CommandResult get_bluetooth(CommandCall& call) {
  auto state = call.state<ProviderRecords>();
  if (call.failed()) return call.refusal();
  return reply_json_text(write_bluetooth_devices(state->bluetooth->copy()));
}

// The feeds and the next meeting as the meetings provider last wrote them.
CommandResult calendar_status(CommandCall& call) {
  auto state = call.state<ProviderRecords>();
  if (call.failed()) return call.refusal();
  return reply_json_text(write_calendar_status(state->calendar->copy()));
}

// The feeds are downloaded again on the provider's next pass, which this
// brings forward.
CommandResult calendar_refresh(CommandCall& call) {
  auto state = call.state<ProviderRecords>();
  if (call.failed()) return call.refusal();
  state->calendar->request_refresh();
  return reply_null();
}

} // namespace

void register_provider_commands(CommandTable& table) {
  table.add("get_system_status", CommandKind::sync, get_system_status);
  table.add("get_bluetooth", CommandKind::sync, get_bluetooth);
  table.add("calendar_status", CommandKind::sync, calendar_status);
  table.add("calendar_refresh", CommandKind::sync, calendar_refresh);
}

} // namespace pivra
