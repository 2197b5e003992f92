/*
 * Answers the commands that pages send about the phone link: a handler takes its records and
 * arguments from the call, hands the work to functions on the hub and turns the outcome into JSON,
 * null or a failure with a sentence. The hub can be missing while the application starts, so each
 * handler checks for it before use. Errors in the call itself are reported ahead of a missing hub.
 * The registration at the end fixes the names pages use and which commands share a queue.
 */
#include "app/phone/phone_commands.h"

#include <fmt/format.h>

#include "app/clipboard/clipboard_records.h"
#include "app/phone/clipboard_to_phone.h"
#include "app/phone/phone_bridge.h"
#include "app/phone/phone_hub.h"
#include "app/phone/phone_pairing.h"
#include "app/phone/phone_records.h"
#include "app/phone/phone_reply.h"
#include "app/phone/phone_ring.h"
#include "app/shelf/shelf_records.h"
#include "app/shell/emit.h"
#include "app/shell/settings_commands.h"
#include "app/shell/shell_records.h"
#include "core/json/json_writer.h"

namespace pivra {
namespace {

constexpr std::string_view kStarting = "Pivra is starting";

// The hub of the application state; null (and the call refused) when the
// state or its hub is not there yet.
std::shared_ptr<PhoneHub> phone_hub(CommandCall& call, std::optional<CommandResult>& refused) {
  std::shared_ptr<PhoneRecords> state = call.state<PhoneRecords>();
  // A failed lookup is recorded in the call, so this test has to come before `state` is
  // dereferenced.
  if (call.failed()) {
    refused = call.refusal();
    return nullptr;
  }
  // The null pointer is still returned; callers look at `refused` and not at the pointer.
  if (!state->phone) refused = command_failed(std::string(kStarting));
  return state->phone;
}

CommandResult get_phone_live(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  if (refused) return *refused;
  return reply_json_text(phone_live_json(compute_phone_live(*hub)));
}

CommandResult get_phone_status(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  if (refused) return *refused;
  return reply_json_text(phone_status_json(build_phone_status(*hub)));
}

CommandResult remove_phone_device_command(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  // Read before `refused` is looked at, so a call without an id fails on its argument even while
  // the hub is missing.
  std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  if (refused) return *refused;
  // An id that is not paired gives a normal reply of false; only an error in the result fails the
  // command.
  Result<bool> removed = remove_phone_device(*hub, id);
  if (!removed) return command_failed(removed.error().message);
  return reply_value(*removed);
}

CommandResult start_phone_pairing_command(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  if (refused) return *refused;
  // Fails while the bridge is off or when no address or secret can be had; the page gets that text
  // unchanged.
  Result<PhonePairing> pairing = start_phone_pairing(*hub);
  if (!pairing) return command_failed(pairing.error().message);
  JsonWriter writer;
  write_phone_pairing(writer, *pairing);
  return reply_json_text(writer.take());
}

CommandResult cancel_phone_pairing(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  if (refused) return *refused;
  // With no offer open this still ends in a null reply, so a page need not ask first.
  end_pairing(*hub);
  return reply_null();
}

// Saves the choice, tells every window, then starts or stops the bridge.
// A failed start fails the command with the bridge's text; the setting
// stays saved and the status keeps the error.
CommandResult set_phone_enabled(CommandCall& call) {
  std::shared_ptr<ShellRecords> shell = call.state<ShellRecords>();
  std::shared_ptr<PhoneRecords> state = call.state<PhoneRecords>();
  const bool enabled = call.boolean("enabled");
  // One check covers both lookups and the argument; neither pointer may be used before it.
  if (call.failed()) return call.refusal();
  if (!state->phone) return command_failed(std::string(kStarting));
  PhoneHub& hub = *state->phone;

  // The whole settings are copied and one field changed, so the other sections are written back
  // with their present values.
  Settings settings = snapshot_settings(shell->settings);
  settings.phone.enabled = enabled;
  // Saved before the bridge is touched: when the write fails, the bridge keeps its state and no
  // window hears of a change.
  Result<Settings> stored = write_settings(shell->settings, settings);
  if (!stored) return command_failed(fmt::format(fmt::runtime(kCouldNotSaveSettings), stored.error().message));
  emit_settings_changed(call.app(), *stored);

  if (enabled) {
    // A host set on the hub wins; `phone_bind_host()` runs either way because value_or evaluates
    // its argument.
    const std::string host = hub.bind_host.value_or(phone_bind_host());
    Result<std::string> started = start_phone_bridge(state->phone, call.app().runtime(), hub.port, host);
    if (!started) return command_failed(started.error().message);
  } else {
    stop_phone_bridge(hub);
  }
  // Built after the switch, so the reply shows the new address, or null once the bridge has
  // stopped.
  return reply_json_text(phone_status_json(build_phone_status(hub)));
}

CommandResult phone_send_shelf(CommandCall& call) {
  std::shared_ptr<PhoneRecords> state = call.state<PhoneRecords>();
  std::shared_ptr<ShelfRecords> shelf = call.state<ShelfRecords>();
  std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  if (!state->phone) return command_failed(std::string(kStarting));
  // The page knows just the id, and the path is looked up now, so an entry that has left the shelf
  // is caught here, before a note card is made.
  std::optional<std::filesystem::path> path = shelf_path(*shelf->shelf, id);
  if (!path) return command_failed("That file is no longer on the shelf.");
  if (Status sent = send_files_with_note(state->phone, {*path}); !sent) return command_failed(sent.error().message);
  return reply_null();
}

CommandResult phone_send_clipboard(CommandCall& call) {
  std::shared_ptr<PhoneRecords> state = call.state<PhoneRecords>();
  std::shared_ptr<ClipboardRecords> clipboard = call.state<ClipboardRecords>();
  if (call.failed()) return call.refusal();
  if (!state->phone) return command_failed(std::string(kStarting));
  // The choice between copied files and text is made inside this call; the handler passes on its
  // error.
  Status sent = send_clipboard_to_phone(state->phone, clipboard->clipboard.get());
  if (!sent) return command_failed(sent.error().message);
  return reply_null();
}

CommandResult phone_ring(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  if (refused) return *refused;
  // True when phones began to ring, false when this press stopped a ring already going.
  Result<bool> ringing = ring_phone(hub);
  if (!ringing) return command_failed(ringing.error().message);
  return reply_value(*ringing);
}

CommandResult phone_reply_open(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  std::string id = call.text("activityId");
  if (call.failed()) return call.refusal();
  if (refused) return *refused;
  // A card id that is not known is no error: the page gets null as well.
  open_phone_reply(*hub, id);
  return reply_null();
}

CommandResult phone_reply(CommandCall& call) {
  std::optional<CommandResult> refused;
  std::shared_ptr<PhoneHub> hub = phone_hub(call, refused);
  std::string id = call.text("activityId");
  std::string text = call.text("text");
  if (call.failed()) return call.refusal();
  if (refused) return *refused;
  if (Status sent = send_phone_reply(*hub, id, text); !sent) return command_failed(sent.error().message);
  return reply_null();
}

} // namespace

// Status, removal and pairing share the queue name "phone", and the three commands that send to a
// phone share "phone sends", so the two groups are queued apart.
void register_phone_commands(CommandTable& table) {
  table.add("get_phone_live", CommandKind::sync, get_phone_live);
  table.add_queued("get_phone_status", "phone", get_phone_status);
  table.add_queued("remove_phone_device", "phone", remove_phone_device_command);
  table.add_queued("start_phone_pairing", "phone", start_phone_pairing_command);
  table.add("cancel_phone_pairing", CommandKind::sync, cancel_phone_pairing);
  // The only command added as async; it writes the settings file and starts or stops the bridge
  // within the call.
  table.add("set_phone_enabled", CommandKind::async, set_phone_enabled);
  table.add_queued("phone_send_shelf", "phone sends", phone_send_shelf);
  table.add_queued("phone_send_clipboard", "phone sends", phone_send_clipboard);
  table.add_queued("phone_ring", "phone sends", phone_ring);
  table.add("phone_reply_open", CommandKind::sync, phone_reply_open);
  table.add("phone_reply", CommandKind::sync, phone_reply);
}

} // namespace pivra
