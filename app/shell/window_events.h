#pragma once
// How the application's windows react to the user closing them.

#include "app/shell/app.h"
#include "app/shell/shell_builder.h"

namespace pivra {

// The window-event handler. The settings window is never closed: a close
// hides it, so it keeps its page and comes back as it was. Other windows
// close as the platform does by default.
void on_window_event(App& app, WindowEvent& event);

} // namespace pivra
