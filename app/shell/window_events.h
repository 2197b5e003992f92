#pragma once
// How the application's windows react to being closed or losing focus, and
// what runs when the event loop ends.

#include "app/shell/app.h"
#include "app/shell/shell_builder.h"

namespace pivra {

// The window-event handler. The settings, tray and drawing windows are never
// closed: a close hides them, so they keep their pages and come back as they
// were. The tray panel also hides when it loses focus (a click elsewhere).
// The island closes as the platform does by default.
void on_window_event(App& app, WindowEvent& event);

// The run-event handler: on the loop's exit it sets the quitting flag and
// stops what must not outlive the loop.
void on_run_event(App& app, const RunEvent& event);

// Set once the event loop is ending; read by features that must not start
// anything new then.
bool app_quitting();

} // namespace pivra
