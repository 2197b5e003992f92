/*
 * Builds the records the application starts with from the files in its data folder. Stale
 * temporaries go first; then the activity store, the settings, the phone hub and the focus coach
 * are made in that order, because the later ones take the earlier ones. The result is two records,
 * one for the shell and one for set-up, that hold the same shared objects. Phone cards and
 * calendar blocks are tied to the focus coach here through hooks.
 */
#include "app/shell/app_state.h"

#include "app/focus/focus_startup.h"
#include "app/http/http_agent.h"
#include "app/phone/focus_hold.h"
#include "app/providers/meetings/calendar_focus.h"
#include "app/settings/load_settings.h"
#include "core/base/atomic_file.h"

namespace pivra {

Result<std::filesystem::path> resolve_data_folder(const EnvLookup& env) {
  std::optional<std::filesystem::path> folder = data_dir(env);
  if (!folder) return Error{std::string(kNoDataFolder)};
  return *folder;
}

void remove_stale_data_temporaries(const std::filesystem::path& data_dir) {
  remove_stale_temporaries(data_dir);
  remove_stale_temporaries(usage_folder(data_dir));
}

StartupRecords load_startup_records(const std::filesystem::path& data_dir) {
  remove_stale_data_temporaries(data_dir);
  // The store exists before anything is loaded, so that records restored
  // below (a running focus session's card) are already in it when pages load.
  auto activities = std::make_shared<ActivityStore>();

  std::filesystem::path settings_path = data_dir / "settings.json";
  SettingsStore settings(settings_path, load_settings(settings_path));
  std::shared_ptr<PhoneHub> phone = load_phone_hub(data_dir, activities);
  phone->settings.fill(settings);
  std::shared_ptr<FocusCoach> focus = load_focus_coach(data_dir, settings, activities);
  // While a focus session runs, the phone's ordinary cards are counted and held back.
  phone->notification_hook.fill(hold_during_focus([focus](std::string_view card_id, std::string_view app) {
    return focus->note_phone_during_focus(card_id, app);
  }));

  // The launch callback keeps the cell rather than an application, because none exists yet; set-up
  // stores it there later.
  auto installer_app = std::make_shared<InstallerAppCell>();
  auto updates = make_update_state(
      data_dir, update_service_url(), activities,
      [installer_app](const std::filesystem::path& installer) { launch_installer(*installer_app, installer); },
      http_agent_maker());

  auto island = std::make_shared<IslandGeometry>();
  auto api = std::make_shared<ApiSlot>();
  // The values follow the member order of AppState. The nullptr is the desktop clipboard, which is
  // opened later; the members after it keep their defaults until they are set below.
  auto state = std::make_shared<AppState>(
      AppState{settings, data_dir, activities, phone, updates, island, api, load_clip_history(data_dir), nullptr});
  state->settings_writer = std::make_shared<SettingsWriter>(settings);
  state->shelf = load_shelf(data_dir);
  state->focus = focus;
  state->calendar->set_focus_hook([focus](const Occurrence& block) { start_focus_from_calendar(*focus, block); });
  // The state holds its own copies by now, so these locals can be given away; nothing below may
  // use them again.
  SetupRecord setup{std::move(settings), data_dir, std::move(activities), std::move(phone),
                    std::move(updates), std::move(installer_app), island, api};
  // SetupRecord makes fresh objects by default. Without these assignments set-up would work on
  // records that the state does not share.
  setup.system_status = state->system_status;
  setup.bluetooth = state->bluetooth;
  setup.calendar = state->calendar;
  setup.focus = std::move(focus);
  return StartupRecords{std::move(state), std::move(setup)};
}

} // namespace pivra
