/*
 * Starts the shortcut thread, asks it for the saved shortcut, follows later settings changes and
 * hands the record to the commands. A thread that cannot start does not fail the set-up: the
 * record then has no thread, and requests are only remembered in its state.
 */
#include "app/hotkey/hotkey_setup.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/hotkey/hotkey_commands.h"
#include "app/hotkey/xcb_key_grabber.h"
#include "app/shell/emit.h"

namespace pivra {

Status setup_global_shortcut(const AppHandle& app, const ShellRecords& records) {
  return setup_global_shortcut(app, records, XcbKeyGrabber::open);
}

Status setup_global_shortcut(const AppHandle& app, const ShellRecords& records, const OpenKeyGrabber& open_grabber) {
  auto state = std::make_shared<HotkeyState>();
  // The callbacks go to the thread, so they hold the application weakly: they neither keep it
  // alive nor call it once it is gone.
  std::weak_ptr<App> weak = app;
  HotkeyCallbacks callbacks{
      [weak] {
        if (AppHandle held = weak.lock()) emit_island_toggle(*held);
      },
      [weak](const HotkeyStatus& status) {
        if (AppHandle held = weak.lock()) emit_hotkey_status(*held, status);
      },
  };
  Result<HotkeyRecord> started = start_hotkey_thread(state, std::move(callbacks), open_grabber);
  auto record = std::make_shared<HotkeyRecord>();
  if (started) {
    *record = std::move(*started);
  } else {
    // Only the state is filled in; thread id 0 and the empty queue make later posts do nothing.
    record->state = state;
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kHotkeyThreadFailedLine), started.error().message));
    std::fflush(stderr);
  }
  request_hotkey_update(*record, snapshot_settings(records.settings).toggle_hotkey);
  app->events().listen(std::string(kSettingsChangedEvent),
                       [record](const std::string& payload) { on_settings_changed_hotkey(*record, payload); });
  app->states().manage(record);
  return {};
}

} // namespace pivra
