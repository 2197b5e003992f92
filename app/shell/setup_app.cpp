#include "app/shell/setup_app.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "app/phone/phone_setup.h"
#include "app/shell/emit.h"
#include "app/shell/island_placement.h"
#include "app/shell/tray_panel.h"
#include "app/store/expiry_task.h"
#include "app/updates/update_setup.h"
#include "app/web/window_defs.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

void write_line(std::FILE* stream, const std::string& line) {
  fmt::print(stream, "{}\n", line);
  std::fflush(stream);
}

// Before any producer runs, so that every published list reaches the pages.
// The hook holds the application weakly: the store lives inside it.
Status store_change_hooks(const AppHandle& app, const SetupRecord& records) {
  std::weak_ptr<App> weak = app;
  records.activities->set_change_hook([weak](const std::vector<Activity>& activities) {
    if (AppHandle held = weak.lock()) emit_activities(*held, activities);
  });
  return {};
}

// The expiry task lives as long as the application's state table.
Status spawn_expiry_task(const AppHandle& app, const SetupRecord& records) {
  app->states().manage(std::make_shared<ExpiryTask>(records.activities));
  return {};
}

// Set-up waits for the bind and api.json, so a program started right after
// the application finds the file; a failure leaves the application without
// an API.
Status start_local_api(const AppHandle&, const SetupRecord& records) {
  if (!snapshot_settings(records.settings).api_enabled) return {};
  Result<StartedApi> started = start_api(records.activities, nullptr, records.data_dir / "api.json", records.api_options);
  if (!started) {
    write_line(stderr, fmt::format(fmt::runtime(kApiFailedLine), started.error().message));
    return {};
  }
  write_line(stdout,
             fmt::format(fmt::runtime(kApiListeningLine), fmt::format("http://127.0.0.1:{}", started->info.port)));
  std::lock_guard lock(records.api->lock);
  records.api->handle = std::move(started->handle);
  return {};
}

Status place_and_show_island(const AppHandle& app, const SetupRecord& records) {
  if (!app->shell().window_status(ISLAND_WINDOW).exists) return {};
  place_island(*app, snapshot_settings(records.settings), *records.island);
  show_island(*app);
  return {};
}

Status create_tray_icon(const AppHandle& app, const SetupRecord&) {
  std::weak_ptr<App> weak = app;
  TrayIconOptions options{std::string(kTrayIconId), std::string(kTrayTooltip), true};
  return app->shell().create_tray_icon(options, [weak](const TrayIconEvent& event) {
    if (AppHandle held = weak.lock()) on_tray_icon_event(*held, event, now_ms());
  });
}

} // namespace

std::vector<SetupStep> setup_steps() {
  return {
      {"installer handle", store_installer_handle},
      {"change hooks", store_change_hooks},
      {"expiry task", spawn_expiry_task},
      {"local API", start_local_api},
      {"island", place_and_show_island},
      {"tray icon", create_tray_icon},
      {"phone hooks", store_phone_hooks},
      {"phone tasks", start_phone_tasks},
      {"updates", start_updates},
  };
}

void insert_setup_steps(std::vector<SetupStep>& steps, std::string_view after, std::vector<SetupStep> added) {
  auto at = std::find_if(steps.begin(), steps.end(), [after](const SetupStep& step) { return step.name == after; });
  if (at != steps.end()) ++at;
  steps.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

Status setup_app(const AppHandle& app, const SetupRecord& records, const std::vector<SetupStep>& steps) {
  for (const SetupStep& step : steps) {
    Status done = step.run(app, records);
    if (!done) return done;
  }
  return {};
}

Status setup_app(const AppHandle& app, const SetupRecord& records) { return setup_app(app, records, setup_steps()); }

} // namespace pivra
