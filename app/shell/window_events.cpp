#include "app/shell/window_events.h"

#include <atomic>

#include "app/shell/appbar.h"
#include "app/shell/shell_records.h"
#include "app/shell/tray_panel.h"
#include "app/shell/work_queues.h"
#include "app/web/window_defs.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

std::atomic<bool> quitting{false};

void run_window_hooks(const std::vector<WindowHook>& hooks, App& app, const std::string& label) {
  for (const WindowHook& hook : hooks) {
    if (hook.label == label) hook.run(app);
  }
}

void on_close_requested(App& app, WindowEvent& event, const WindowEventHooks& hooks) {
  if (event.label == ISLAND_WINDOW) {
    // The island is not closable: a close request (Alt+F4 while it holds the
    // keyboard, a pager's close) leaves it as it is.
    event.prevent_close = true;
  } else if (event.label == SETTINGS_WINDOW || event.label == DRAW_WINDOW) {
    event.prevent_close = true;
    run_window_hooks(hooks.close_requested, app, event.label);
    app.shell().window_op(event.label, WindowOp::hide);
  } else if (event.label == TRAY_MENU_WINDOW) {
    event.prevent_close = true;
    hide_tray_menu(app, now_ms());
  }
}

} // namespace

void on_window_event(App& app, WindowEvent& event, const WindowEventHooks& hooks) {
  switch (event.kind) {
    case WindowEvent::Kind::close_requested: on_close_requested(app, event, hooks); break;
    case WindowEvent::Kind::focus_changed:
      if (event.focused) break;
      if (event.label == TRAY_MENU_WINDOW) hide_tray_menu(app, now_ms());
      run_window_hooks(hooks.focus_lost, app, event.label);
      break;
  }
}

// The local API's threads are joined here, while everything they use still
// exists; then the pages' work queues close (what does not end within a
// short time is dropped), so that no queued call starts after the features'
// parts, which follow (today's usage is saved there); the process ends right
// after.
void on_run_event(App& app, const RunEvent& event, const WindowEventHooks& hooks) {
  if (event.kind != RunEvent::Kind::exit) return;
  quitting.store(true);
  if (auto appbar = app.states().get<Appbar>()) appbar->quit();
  if (auto state = app.states().get<ShellRecords>()) {
    std::optional<ApiHandle> api;
    {
      std::lock_guard lock(state->api->lock);
      api.swap(state->api->handle);
    }
  }
  close_work_queues(app);
  for (const auto& exiting : hooks.exiting) exiting(app);
}

bool app_quitting() { return quitting.load(); }

} // namespace pivra
