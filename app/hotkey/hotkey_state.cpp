/*
 * Passes wishes to the shortcut thread and its status back. Requesters change the wanted part
 * under its lock and then post a message, while readers get a copy of the status.
 */
#include "app/hotkey/hotkey_state.h"

#include <nlohmann/json.hpp>

namespace pivra {

std::string hotkey_status_json(const HotkeyStatus& status) {
  nlohmann::ordered_json json;
  json["shortcut"] = status.shortcut;
  json["active"] = status.active;
  json["paused"] = status.paused;
  json["error"] = status.error ? nlohmann::ordered_json(*status.error) : nlohmann::ordered_json(nullptr);
  // The shortcut is kept as the user wrote it, so invalid UTF-8 is replaced here instead of making
  // dump throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

HotkeyStatus hotkey_status_snapshot(HotkeyState& state) {
  std::lock_guard lock(state.status_lock);
  return state.status;
}

void post_hotkey_message(const HotkeyRecord& record) {
  if (record.thread_id == 0 || !record.queue) return;
  record.queue->post();
}

void request_hotkey_update(const HotkeyRecord& record, std::string_view text) {
  {
    std::lock_guard wanted_lock(record.state->wanted_lock);
    if (record.state->wanted.shortcut == text) {
      std::lock_guard status_lock(record.state->status_lock);
      // Both must match. If only the wish does, the thread has not yet dealt with it, so another
      // message is posted.
      if (record.state->status.shortcut == text) return;
    }
    record.state->wanted.shortcut = std::string(text);
  }
  // Posted after the lock is released, so the woken thread does not have to wait for it.
  post_hotkey_message(record);
}

void set_hotkey_paused(const HotkeyRecord& record, bool paused) {
  {
    std::lock_guard lock(record.state->wanted_lock);
    record.state->wanted.paused = paused;
  }
  post_hotkey_message(record);
}

void on_settings_changed_hotkey(const HotkeyRecord& record, const std::string& payload_json) {
  // With exceptions off, broken JSON gives a discarded value, which is no object and so ends at
  // the next line.
  const nlohmann::json payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (!payload.is_object()) return;
  const auto found = payload.find("toggle_hotkey");
  if (found == payload.end() || !found->is_string()) return;
  request_hotkey_update(record, found->get_ref<const std::string&>());
}

} // namespace pivra
