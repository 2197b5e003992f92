/*
 * Builds the shared state from the data folder, then joins the features with hooks. The shell
 * records come first because the later loaders take their settings and activities. The table
 * finally receives the same object once under each of its base types.
 */
#include "app/main/app_state.h"

#include "app/focus/focus_routes.h"
#include "app/focus/focus_startup.h"
#include "app/phone/focus_hold.h"
#include "app/providers/meetings/calendar_focus.h"
#include "core/base/atomic_file.h"

namespace pivra {

void remove_stale_data_temporaries(const std::filesystem::path& data_dir) {
  remove_stale_temporaries(data_dir);
  remove_stale_temporaries(usage_folder(data_dir));
}

std::shared_ptr<AppState> load_startup_records(const std::filesystem::path& data_dir) {
  remove_stale_data_temporaries(data_dir);
  auto state = std::make_shared<AppState>(load_shell_records(data_dir));

  state->phone = load_phone_hub(data_dir, state->activities);
  state->phone->settings.fill(state->settings);
  // The hooks capture this pointer and not `state`: they are reached through `state`, so capturing
  // it would let the object keep itself alive.
  std::shared_ptr<FocusCoach> focus = load_focus_coach(data_dir, state->settings, state->activities);
  state->focus = focus;
  state->api_routes = focus_api_routes(focus);
  // While a focus session runs, the phone's ordinary cards are counted and held back.
  state->phone->notification_hook.fill(hold_during_focus([focus](std::string_view card_id, std::string_view app) {
    return focus->note_phone_during_focus(card_id, app);
  }));

  // The cast limits the assignment to the update part, leaving the parts already loaded untouched.
  static_cast<UpdateRecords&>(*state) = make_update_records(data_dir, state->activities);
  state->clipboard_history = load_clip_history(data_dir);
  // Must come before the file hook, whose lambda copies this pointer when it is created and would
  // not notice a later assignment.
  state->shelf = load_shelf(data_dir);
  // Files received from the phone go on the shelf while its feature is on.
  state->phone->file_saved_hook.fill(
      [settings = state->settings, shelf = state->shelf](const std::filesystem::path& path) {
        add_to_shelf_if_enabled(settings, *shelf, path);
      });
  state->calendar->set_focus_hook([focus](const Occurrence& block) { start_focus_from_calendar(*focus, block); });
  return state;
}

void manage_app_state(ManagedStates& states, const std::shared_ptr<AppState>& state) {
  states.manage<ShellRecords>(state);
  states.manage<ClipboardRecords>(state);
  states.manage<ShelfRecords>(state);
  states.manage<PhoneRecords>(state);
  states.manage<FocusRecords>(state);
  states.manage<UpdateRecords>(state);
  states.manage<ProviderRecords>(state);
}

} // namespace pivra
