#pragma once
// The native commands for the settings record, the settings window and the
// tour.

#include "app/shell/command_table.h"

namespace pivra {

inline constexpr std::string_view kCouldNotSaveSettings = "could not save settings: {}";

// get_settings, save_settings, open_settings, show_tour, finish_tour,
// settings_glass.
void register_settings_commands(CommandTable& table);

} // namespace pivra
