#pragma once
// The global shortcut's shared record. Requesters (set-up, the settings
// listener, the pause command) write the wanted shortcut and post the
// shortcut thread one message; the thread alone registers the key and writes
// the status. The only nesting of the two locks: wanted, then status.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/hotkey/hotkey_queue.h"

namespace pivra {

inline constexpr std::string_view kHotkeyEvent = "hotkey";

struct HotkeyStatus {
  std::string shortcut;  // the wanted text at the last attempt, as written
  bool active = false;   // registered now
  bool paused = false;
  std::optional<std::string> error;  // why it is not registered

  bool operator==(const HotkeyStatus&) const = default;
};

// {"shortcut":…,"active":…,"paused":…,"error":…}
std::string hotkey_status_json(const HotkeyStatus& status);

struct HotkeyWanted {
  std::string shortcut;
  bool paused = false;
};

struct HotkeyState {
  std::mutex status_lock;
  HotkeyStatus status;  // written only by the shortcut thread
  std::mutex wanted_lock;
  HotkeyWanted wanted;
};

// What native commands find as managed state: the shared record and the
// shortcut thread (id 0 and no queue when it could not start).
struct HotkeyRecord {
  std::shared_ptr<HotkeyState> state = std::make_shared<HotkeyState>();
  std::uint32_t thread_id = 0;
  std::shared_ptr<HotkeyQueue> queue;
};

HotkeyStatus hotkey_status_snapshot(HotkeyState& state);

// Wakes the thread to register the wanted shortcut; nothing without a thread.
void post_hotkey_message(const HotkeyRecord& record);

// Asks for `text` to be registered. Nothing is posted when it is already the
// wanted text and the status's (so an unchanged save after a failure does
// not try again).
void request_hotkey_update(const HotkeyRecord& record, std::string_view text);

// Pauses or resumes; posts whether or not the flag changed.
void set_hotkey_paused(const HotkeyRecord& record, bool paused);

// Listener of "settings-changed": requests the payload's "toggle_hotkey"
// when it is an object holding that text; anything else is ignored.
void on_settings_changed_hotkey(const HotkeyRecord& record, const std::string& payload_json);

} // namespace pivra
