#pragma once
// The application's one shared state, created before the shell and kept by it
// as managed state for the life of the process, and the records handed to the
// set-up hook. Parts join as their features arrive; each shared part guards
// its own data.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/api/start_api.h"
#include "app/clipboard/clip_history.h"
#include "app/clipboard/clipboard.h"
#include "app/focus/focus_coach.h"
#include "app/phone/phone_hub.h"
#include "app/providers/bluetooth/bluetooth_devices.h"
#include "app/providers/meetings/calendar_state.h"
#include "app/providers/start_providers.h"
#include "app/providers/system_status.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_writer.h"
#include "app/shelf/shelf_drag_state.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/island_geometry.h"
#include "app/shell/island_watcher.h"
#include "app/store/activity_store.h"
#include "app/updates/installer_launch.h"
#include "app/updates/update_state.h"
#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

// The local API's handle while it runs; empty when it is off or failed to
// start. Token changes hold the lock while they rewrite api.json.
struct ApiSlot {
  std::mutex lock;
  std::optional<ApiHandle> handle;
};

struct AppState {
  SettingsStore settings;
  std::filesystem::path data_dir;
  std::shared_ptr<ActivityStore> activities;
  std::shared_ptr<PhoneHub> phone;
  std::shared_ptr<UpdateState> updates;
  std::shared_ptr<IslandGeometry> island;
  std::shared_ptr<ApiSlot> api = std::make_shared<ApiSlot>();
  // The clipboard history, loaded at start-up, and the desktop clipboard
  // (opened by app_main; null in tests that need none).
  std::shared_ptr<ClipboardStore> clipboard_history = std::make_shared<ClipboardStore>();
  std::shared_ptr<Clipboard> clipboard;
  // The settings page's saves, written off the windowing thread (set by
  // load_startup_records).
  std::shared_ptr<SettingsWriter> settings_writer = nullptr;
  // Kept by the providers, read by get_system_status.
  std::shared_ptr<SharedSystemStatus> system_status = std::make_shared<SharedSystemStatus>();
  // Kept by the Bluetooth provider, read by get_bluetooth.
  std::shared_ptr<SharedBluetoothDevices> bluetooth = std::make_shared<SharedBluetoothDevices>();
  // Kept by the meetings provider, read by calendar_status; its focus hook
  // is bound to the focus coach before any provider starts.
  std::shared_ptr<CalendarState> calendar = std::make_shared<CalendarState>();
  // The shelf, loaded at start-up, and its own drag of files out of the
  // island (the island watcher reads whether one runs).
  std::shared_ptr<ShelfStore> shelf = std::make_shared<ShelfStore>();
  std::shared_ptr<ShelfDragState> shelf_drag = std::make_shared<ShelfDragState>();
  // Focus sessions and usage history (set by load_startup_records).
  std::shared_ptr<FocusCoach> focus = nullptr;
};

// What app_main hands to the set-up hook: the same records as AppState, shared.
struct SetupRecord {
  SettingsStore settings;
  std::filesystem::path data_dir;
  std::shared_ptr<ActivityStore> activities;
  std::shared_ptr<PhoneHub> phone;
  std::shared_ptr<UpdateState> updates;
  std::shared_ptr<InstallerAppCell> installer_app;  // set-up stores the application here first
  std::shared_ptr<IslandGeometry> island;
  std::shared_ptr<ApiSlot> api;
  ApiStartOptions api_options = {};  // tests start the API on a port the system picks
  std::shared_ptr<SharedSystemStatus> system_status = std::make_shared<SharedSystemStatus>();
  std::shared_ptr<SharedBluetoothDevices> bluetooth = std::make_shared<SharedBluetoothDevices>();
  std::shared_ptr<CalendarState> calendar = std::make_shared<CalendarState>();
  std::span<const ProviderRow> providers = {};  // the provider threads to start: the program's table
  // The island watcher's desktop queries, made on its own thread by the
  // platform layer. Without them the watcher is not started.
  std::function<std::unique_ptr<DesktopProbe>()> desktop_probe = {};
  // What it waits on between ticks, made on its thread; without it, or when
  // it gives none, the watcher only sleeps.
  std::function<std::unique_ptr<ChangeWaiter>()> change_waiter = {};
  std::shared_ptr<FocusCoach> focus = nullptr;
};

struct StartupRecords {
  std::shared_ptr<AppState> state;
  SetupRecord setup;
};

inline constexpr std::string_view kNoDataFolder = "could not determine the app data folder";

// The data folder, or the fatal error's text.
Result<std::filesystem::path> resolve_data_folder(const EnvLookup& env = process_env);

// Removes what saves interrupted by a kill left in the data folder and its
// usage folder (remove_stale_temporaries). Only at start, before any save.
void remove_stale_data_temporaries(const std::filesystem::path& data_dir);

// Loads the stored state in its fixed order, after removing stale temporary
// files. Never fails: missing or damaged files give empty or default records
// (and keep a copy of what they could not read, see load_stored_json).
StartupRecords load_startup_records(const std::filesystem::path& data_dir);

} // namespace pivra
