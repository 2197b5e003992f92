#pragma once
// What `make install` and `make uninstall` ask of the installed program, so
// that what the user switched on follows the copy that is installed:
// --installed: pivra goes on PATH through the link to this copy's tool (a
// link to another copy's tool is replaced), and a launch-at-login entry that
// is on starts this program from now on;
// --uninstalling: the link and the entry go, when they are this copy's; those
// of another copy stay.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/autostart_entry.h"

namespace pivra {

// Each gives the failures, worded for the user; nothing when all went well.
std::vector<std::string> take_over_as_installed(AutostartEntry& login_entry,
                                                const std::optional<std::filesystem::path>& tool,
                                                const std::optional<std::filesystem::path>& home);
std::vector<std::string> let_go_when_uninstalled(AutostartEntry& login_entry,
                                                 const std::optional<std::filesystem::path>& tool,
                                                 const std::optional<std::filesystem::path>& home);

} // namespace pivra
