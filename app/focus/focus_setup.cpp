/*
 * Starts the background thread that tracks focus and registers the saving of usage at exit. The
 * tracker gets the coach, the shell's records, an X11 sampler and two hooks, through which it
 * reaches the settings window and the weekly report.
 */
#include "app/focus/focus_setup.h"

#include <chrono>

#include <fmt/format.h>

#include "app/focus/focus_tracker.h"
#include "app/focus/weekly_report.h"
#include "app/focus/x11_focus_sampler.h"
#include "app/focus/x11_focus_waiter.h"
#include "app/shell/emit.h"
#include "app/shell/show_settings_window.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

// The steady clock does not jump when the system time is changed; its start is arbitrary, so only
// differences mean anything.
std::uint64_t steady_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

} // namespace

Status start_focus_tracker(const AppHandle& app, const ShellRecords& records, const FocusRecords& focus) {
  // Having no coach is not a failure: start-up goes on without a tracker.
  if (!focus.focus) return {};
  // A weak pointer keeps the detached thread from holding the application alive.
  std::weak_ptr<App> weak = app;
  TrackerHooks hooks;
  // Windows belong to the windowing thread.
  hooks.open_settings_page = [weak](std::string_view page) {
    AppHandle held = weak.lock();
    if (!held) return;
    // The posted task runs later, so it copies the page name out of the view and locks the
    // application again, which may be gone by then.
    held->shell().post([weak, page = std::string(page)] {
      if (AppHandle shown = weak.lock()) {
        show_settings_window(*shown);
        emit_navigate(*shown, page);
      }
    });
  };
  hooks.every_minute = [coach = focus.focus](const std::optional<ForegroundApp>& front, std::uint64_t idle_ms) {
    check_weekly_report(*coach, front, idle_ms);
  };
  auto tracker = std::make_shared<FocusTracker>(focus.focus, records.activities, records.settings,
                                                std::make_shared<X11FocusSampler>(), std::move(hooks), steady_ms);
  // The thread's own share keeps the tracker alive after this function returns. If the X11 waiter
  // cannot be opened, a SecondWaiter takes its place.
  Status started = start_detached_thread("pivra-focus", [tracker] {
    std::shared_ptr<FocusWaiter> waiter = X11FocusWaiter::open();
    if (!waiter) waiter = std::make_shared<SecondWaiter>();
    tracker->run(waiter);
  });
  if (!started) return Error{fmt::format("{}: {}", kFocusThreadFailed, started.error().message)};
  return {};
}

void register_focus_window_hooks(WindowEventHooks& hooks) {
  hooks.exiting.push_back([](App& app) {
    auto records = app.states().get<FocusRecords>();
    if (records && records->focus) records->focus->history().flush_usage_history();
  });
}

} // namespace pivra
