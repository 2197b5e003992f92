#pragma once
// The frame's part of the application's shared state: the records the shell
// itself works with (settings, the data folder, the activity store, the
// island's geometry, the local API) and what its set-up needs from the
// program. The program puts them together with every feature's records and
// keeps them as managed state for the life of the process; each shared part
// guards its own data.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/api/start_api.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_writer.h"
#include "app/shell/island_geometry.h"
#include "app/shell/island_watcher.h"
#include "app/store/activity_store.h"
#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

// The local API's handle while it runs; empty when it is off or failed to
// start. Token changes hold the lock while they rewrite api.json.
struct ApiSlot {
  std::mutex lock;
  std::optional<ApiHandle> handle;
};

struct ShellRecords {
  SettingsStore settings;
  std::filesystem::path data_dir;
  std::shared_ptr<ActivityStore> activities = std::make_shared<ActivityStore>();
  std::shared_ptr<IslandGeometry> island = std::make_shared<IslandGeometry>();
  std::shared_ptr<ApiSlot> api = std::make_shared<ApiSlot>();
  // The settings page's saves, written off the windowing thread (set by
  // load_shell_records).
  std::shared_ptr<SettingsWriter> settings_writer = nullptr;
  ApiStartOptions api_options = {};  // tests start the API on a port the system picks
  // The features' routes of the local API, beside its own.
  std::shared_ptr<const ApiRouteRows> api_routes = nullptr;
  // The island watcher's desktop queries, made on its own thread by the
  // platform layer. Without them the watcher is not started.
  std::function<std::unique_ptr<DesktopProbe>()> desktop_probe = {};
  // What it waits on between ticks, made on its thread; without it, or when
  // it gives none, the watcher only sleeps.
  std::function<std::unique_ptr<ChangeWaiter>()> change_waiter = {};
};

inline constexpr std::string_view kNoDataFolder = "could not determine the app data folder";

// The data folder, or the fatal error's text.
Result<std::filesystem::path> resolve_data_folder(const EnvLookup& env = process_env);

// Loads the frame's stored state: the store exists before anything is
// loaded, so that records restored by the features are already in it when
// pages load, then the settings. Never fails: a missing or damaged
// settings.json gives the default settings.
ShellRecords load_shell_records(const std::filesystem::path& data_dir);

} // namespace pivra
