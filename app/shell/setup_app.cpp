/*
 * Turns loaded records into a running application through a list of named steps, each a function
 * of the application and the records. The steps connect the store to the pages, start the local
 * API, prepare the app bar, show the island and start its watcher, and create the tray icon.
 * setup_app runs them in list order and stops at the first error. Optional parts that are absent
 * or fail to start are passed over with a success, so that the later steps still run.
 */
#include "app/shell/setup_app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "app/shell/appbar.h"
#include "app/shell/drawing_mode.h"
#include "app/shell/emit.h"
#include "app/shell/fatal_error.h"
#include "app/shell/island_placement.h"
#include "app/shell/island_watcher_bell.h"
#include "app/shell/island_window_ops.h"
#include "app/shell/tray_panel.h"
#include "app/store/expiry_task.h"
#include "app/web/window_defs.h"
#include "core/base/clock.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

// Flushed at once, because output to a pipe or a file is buffered and a program waiting for the
// line would not see it.
void write_line(std::FILE* stream, const std::string& line) {
  fmt::print(stream, "{}\n", line);
  std::fflush(stream);
}

// Before any producer runs, so that every published list reaches the pages.
// The hook holds the application weakly: the store lives inside it.
Status store_change_hooks(const AppHandle& app, const ShellRecords& records) {
  std::weak_ptr<App> weak = app;
  records.activities->set_change_hook([weak](const std::vector<Activity>& activities) {
    if (AppHandle held = weak.lock()) emit_activities(*held, activities);
  });
  return {};
}

// The expiry task lives as long as the application's state table.
Status spawn_expiry_task(const AppHandle& app, const ShellRecords& records) {
  app->states().manage(std::make_shared<ExpiryTask>(records.activities));
  return {};
}

// Set-up waits for the bind and api.json, so a program started right after
// the application finds the file; a failure leaves the application without
// an API.
Status start_local_api(const AppHandle&, const ShellRecords& records) {
  if (!snapshot_settings(records.settings).api_enabled) return {};
  Result<StartedApi> started = start_api(records.activities, records.api_routes, records.data_dir / "api.json", records.api_options);
  if (!started) {
    write_line(stderr, fmt::format(fmt::runtime(kApiFailedLine), started.error().message));
    return {};
  }
  write_line(stdout,
             fmt::format(fmt::runtime(kApiListeningLine), fmt::format("http://127.0.0.1:{}", started->info.port)));
  // The handle is shared through the records, so it is stored only under their lock.
  std::lock_guard lock(records.api->lock);
  records.api->handle = std::move(started->handle);
  return {};
}

// A crashed run may have left its strip's window named in appbar.lock.
Status remove_stale_appbar(const AppHandle& app, const ShellRecords& records) {
  // The app bar is optional: without one in the state table there is no lock to look after.
  if (auto appbar = app->states().get<Appbar>()) appbar->clean_up_stale_lock(records.data_dir / "appbar.lock");
  return {};
}

// Every fatal error from here on gives the strip back before it is reported.
Status remove_appbar_on_fatal_error(const AppHandle& app, const ShellRecords&) {
  std::shared_ptr<Appbar> appbar = app->states().get<Appbar>();
  if (!appbar) return {};
  // The new hook must call the old one, which is known only once the swap returns. Both sides
  // therefore share this holder: the lambda keeps a pointer to it, and the assignment fills it in.
  auto previous = std::make_shared<FatalErrorHook>();
  *previous = swap_fatal_error_hook([appbar, previous](std::string_view message) {
    appbar->remove();
    if (*previous) (*previous)(message);
  });
  return {};
}

// Placed first, then cut to an empty shape, then shown; shown any earlier, the window could appear
// in the wrong place or with its whole area visible. A missing window is not an error.
Status place_and_show_island(const AppHandle& app, const ShellRecords& records) {
  if (!app->shell().window_status(ISLAND_WINDOW).exists) return {};
  place_island(*app, snapshot_settings(records.settings), *records.island);
  // Until its page says where the pill is, nothing of the island shows.
  if (!records.island->pill().valid) app->shell().set_visible_shape(ISLAND_WINDOW, VisibleShape{});
  show_island(*app);
  return {};
}

// Taken from the steady clock, so a change of the system time cannot make the watcher's intervals
// jump or run backwards.
std::uint64_t steady_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The thread holds its own copies of the application handle and the records, so both stay alive as
// long as it runs. The probe and the waiter are made on the thread that uses them. Without a probe
// there is nothing to watch and the step succeeds; a thread that cannot start is a fatal error,
// not a returned one.
Status start_island_watcher(const AppHandle& app, const ShellRecords& records) {
  if (!records.desktop_probe) return {};
  Status started = start_detached_thread("pivra-island-watch", [app, records] {
    std::unique_ptr<DesktopProbe> desktop = records.desktop_probe();
    std::unique_ptr<ChangeWaiter> waiter = records.change_waiter ? records.change_waiter() : nullptr;
    // No factory, or a factory that returns null, both end here with the sleeping waiter.
    if (!waiter) waiter = std::make_unique<SleepingWaiter>();
    // A stored setting rings the watcher, so it need not wait out its pause to see the change.
    on_settings_stored(records.settings, ring_island_watcher);
    AppIslandWindow island(app, records.island);
    IslandWatcher watcher(island, *desktop, records.settings, *records.island, drawing_flags().drawing, steady_ms);
    run_island_watcher(watcher, *waiter);
  });
  if (!started) fatal_error(fmt::format("{}: {}", kIslandWatcherFailed, started.error().message));
  return {};
}

Status create_tray_icon(const AppHandle& app, const ShellRecords&) {
  // Held weakly, because the shell that keeps this handler belongs to the application; a strong
  // handle would keep the two alive for good.
  std::weak_ptr<App> weak = app;
  TrayIconOptions options{std::string(kTrayIconId), std::string(kTrayTooltip), true};
  return app->shell().create_tray_icon(options, [weak](const TrayIconEvent& event) {
    if (AppHandle held = weak.lock()) on_tray_icon_event(*held, event, now_ms());
  });
}

} // namespace

// The order carries meaning. The change hooks come before the API, which can publish activities;
// the stale strip is removed and the fatal-error hook set before the island step, whose placement
// may reserve a new strip.
std::vector<SetupStep> setup_steps() {
  return {
      {"change hooks", store_change_hooks},
      {"expiry task", spawn_expiry_task},
      {"local API", start_local_api},
      {"stale app bar", remove_stale_appbar},
      {"fatal-error hook", remove_appbar_on_fatal_error},
      {"island", place_and_show_island},
      {"island watcher", start_island_watcher},
      {kTrayIconSetupStep, create_tray_icon},
  };
}

// With steps a and b, adding x and y after "a" gives a, x, y, b. Of several steps with the same
// name, the first one counts. The added steps are moved in and keep their own order.
void insert_setup_steps(std::vector<SetupStep>& steps, std::string_view after, std::vector<SetupStep> added) {
  auto at = std::find_if(steps.begin(), steps.end(), [after](const SetupStep& step) { return step.name == after; });
  if (at != steps.end()) ++at;
  steps.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

// Steps already done are not undone when a later one fails.
Status setup_app(const AppHandle& app, const ShellRecords& records, const std::vector<SetupStep>& steps) {
  for (const SetupStep& step : steps) {
    Status done = step.run(app, records);
    if (!done) return done;
  }
  return {};
}

Status setup_app(const AppHandle& app, const ShellRecords& records) { return setup_app(app, records, setup_steps()); }

} // namespace pivra
