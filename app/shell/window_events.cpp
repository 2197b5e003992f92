#include "app/shell/window_events.h"

#include <atomic>

#include "app/clipboard/clipboard_commands.h"
#include "app/drawing/drawing_overlay.h"
#include "app/shell/app_state.h"
#include "app/shell/appbar.h"
#include "app/shell/tray_panel.h"
#include "app/web/window_defs.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

std::atomic<bool> quitting{false};

void on_close_requested(App& app, WindowEvent& event) {
  if (event.label == ISLAND_WINDOW) {
    // The island is not closable: a close request (Alt+F4 while it holds the
    // keyboard, a pager's close) leaves it as it is.
    event.prevent_close = true;
  } else if (event.label == SETTINGS_WINDOW) {
    event.prevent_close = true;
    app.shell().window_op(event.label, WindowOp::hide);
  } else if (event.label == DRAW_WINDOW) {
    event.prevent_close = true;
    close_drawing(app, true);
    app.shell().window_op(event.label, WindowOp::hide);
  } else if (event.label == TRAY_MENU_WINDOW) {
    event.prevent_close = true;
    hide_tray_menu(app, now_ms());
  }
}

} // namespace

void on_window_event(App& app, WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::close_requested: on_close_requested(app, event); break;
    case WindowEvent::Kind::focus_changed:
      if (!event.focused && event.label == TRAY_MENU_WINDOW) hide_tray_menu(app, now_ms());
      if (!event.focused && event.label == DRAW_WINDOW) on_overlay_focus_lost(app, now_ms());
      break;
  }
}

// The local API's threads are joined here, while everything they use still
// exists, and today's usage is saved; the process ends right after.
void on_run_event(App& app, const RunEvent& event) {
  if (event.kind != RunEvent::Kind::exit) return;
  quitting.store(true);
  close_drawing(app, false);
  if (auto appbar = app.states().get<Appbar>()) appbar->quit();
  if (auto state = app.states().get<AppState>()) {
    std::optional<ApiHandle> api;
    {
      std::lock_guard lock(state->api->lock);
      api.swap(state->api->handle);
    }
    if (state->focus) state->focus->history().flush_usage_history();
  }
  hand_clipboard_to_manager(app);
}

bool app_quitting() { return quitting.load(); }

} // namespace pivra
