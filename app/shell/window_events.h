#pragma once
// How the application's windows react to being closed or losing focus, and
// what runs when the event loop ends. Features add their part through hooks
// that the program collects before the shell is built.

#include <functional>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/shell_builder.h"

namespace pivra {

struct WindowHook {
  std::string label;  // the window it is for
  std::function<void(App& app)> run;
};

struct WindowEventHooks {
  // A close request of a window the shell keeps: after the shell has kept it
  // open, before it hides it.
  std::vector<WindowHook> close_requested;
  // The window lost the keyboard focus.
  std::vector<WindowHook> focus_lost;
  // The loop's exit, after the shell's own part, in the order added.
  std::vector<std::function<void(App& app)>> exiting;
};

// The window-event handler. The settings, tray and drawing windows are never
// closed: a close hides them, so they keep their pages and come back as they
// were. The tray panel also hides when it loses focus (a click elsewhere).
// The island closes as the platform does by default.
void on_window_event(App& app, WindowEvent& event, const WindowEventHooks& hooks = {});

// The run-event handler: on the loop's exit it sets the quitting flag and
// stops what must not outlive the loop.
void on_run_event(App& app, const RunEvent& event, const WindowEventHooks& hooks = {});

// Set once the event loop is ending; read by features that must not start
// anything new then.
bool app_quitting();

} // namespace pivra
