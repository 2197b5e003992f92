#pragma once
// Bringing the settings window to the user: from the tray, a native command,
// a second start of the program and the focus coach. Windowing thread only.

#include <string>
#include <vector>

#include "app/shell/app.h"

namespace pivra {

// Restores a minimised window, shows it, returns a window that came up
// maximised (without having been so) to its normal size in the middle of its
// monitor, and focuses it. Every window error is ignored; without a settings
// window nothing happens.
void show_settings_window(App& app);

// The single-instance callback: a second start of the program shows the
// settings window; its arguments and folder are not used.
void show_single_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

} // namespace pivra
