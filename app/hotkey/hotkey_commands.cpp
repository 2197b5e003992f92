/*
 * Connects the settings page to the shortcut's shared record: one command changes the pause flag
 * and wakes the shortcut thread, the other reads the last published status.
 */
#include "app/hotkey/hotkey_commands.h"

#include "app/shell/emit.h"

namespace pivra {
namespace {

// Without a shortcut record (set-up has not made one) both only answer.
CommandResult hotkey_pause(CommandCall& call) {
  const bool paused = call.boolean("paused");
  // Checked before the record is touched, so a "paused" that is no boolean changes nothing and the
  // caller gets the refusal.
  if (call.failed()) return call.refusal();
  if (std::shared_ptr<HotkeyRecord> record = call.app().states().get<HotkeyRecord>()) set_hotkey_paused(*record, paused);
  return reply_null();
}

CommandResult hotkey_status(CommandCall& call) {
  std::shared_ptr<HotkeyRecord> record = call.app().states().get<HotkeyRecord>();
  return reply_json_text(hotkey_status_json(record ? hotkey_status_snapshot(*record->state) : HotkeyStatus{}));
}

} // namespace

void register_hotkey_commands(CommandTable& table) {
  table.add("hotkey_pause", CommandKind::sync, hotkey_pause);
  table.add("hotkey_status", CommandKind::sync, hotkey_status);
}

void emit_hotkey_status(App& app, const HotkeyStatus& status) { emit_all(app, kHotkeyEvent, hotkey_status_json(status)); }

} // namespace pivra
