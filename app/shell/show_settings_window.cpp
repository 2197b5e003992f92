/*
 * Brings up the settings window by a fixed run of shell calls, reading its status before and after
 * the show to tell a window that has just come up maximised from one that already was.
 */
#include "app/shell/show_settings_window.h"

#include "app/web/window_defs.h"

namespace pivra {

void show_settings_window(App& app) {
  WindowShell& shell = app.shell();
  WindowStatus before = shell.window_status(SETTINGS_WINDOW);
  if (!before.exists) return;
  if (before.minimized) shell.window_op(SETTINGS_WINDOW, WindowOp::unminimize);
  bool was_maximized = before.maximized;
  shell.window_op(SETTINGS_WINDOW, WindowOp::show);
  // Asked for again, since `before` is a snapshot taken ahead of the show.
  if (!was_maximized && shell.window_status(SETTINGS_WINDOW).maximized) {
    shell.window_op(SETTINGS_WINDOW, WindowOp::unmaximize);
    shell.window_op(SETTINGS_WINDOW, WindowOp::center);
  }
  shell.window_op(SETTINGS_WINDOW, WindowOp::focus);
}

void show_single_instance(App& app, const std::vector<std::string>&, const std::string&) { show_settings_window(app); }

} // namespace pivra
