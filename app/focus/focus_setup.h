#pragma once
// The focus coach's set-up step: the thread "pivra-focus" running the
// tracker on the X11 desktop. A thread that cannot be started ends the
// program ("failed to start focus tracker"). At exit today's usage is saved.

#include <string_view>

#include "app/focus/focus_records.h"
#include "app/shell/setup_app.h"
#include "app/shell/window_events.h"

namespace pivra {

inline constexpr std::string_view kFocusSetupStep = "focus tracker";
inline constexpr std::string_view kFocusThreadFailed = "failed to start focus tracker";

Status start_focus_tracker(const AppHandle& app, const ShellRecords& records, const FocusRecords& focus);

// Saves today's usage when the event loop ends.
void register_focus_window_hooks(WindowEventHooks& hooks);

} // namespace pivra
