#pragma once
// The set-up step of the global shortcut: start "pivra-hotkey" (a failure is
// only logged), register the shortcut of the settings, follow every
// "settings-changed", and keep the record for the commands.

#include "app/hotkey/hotkey_thread.h"
#include "app/shell/setup_app.h"

namespace pivra {

inline constexpr std::string_view kHotkeySetupStep = "global shortcut";

// With the X11 grabber.
Status setup_global_shortcut(const AppHandle& app, const ShellRecords& records);
Status setup_global_shortcut(const AppHandle& app, const ShellRecords& records, const OpenKeyGrabber& open_grabber);

} // namespace pivra
