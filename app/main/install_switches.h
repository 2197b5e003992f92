#pragma once
// What `make install` and `make uninstall` ask of the installed program, so
// that what the user switched on follows the copy that is installed:
// --installed: pivra goes on PATH through the link to this copy's tool (a
// link to another copy's tool is replaced), a launch-at-login entry that is
// on starts this program from now on, and the coding agents' hooks that run
// another copy's tool (the build folder's) run this copy's;
// --uninstalling: the link, the entry and the agents' hooks go, when they are
// this copy's; those of another copy stay. The agents' settings files are
// found as `pivra agents` finds them (HOME and the agents' variables).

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
