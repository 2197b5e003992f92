#pragma once
// The switch that makes `pivra` callable from new terminals: a symbolic link
// ~/.local/bin/pivra to this copy's tool. ~/.local/bin is the user's folder
// for programs, on PATH through the default ~/.profile once it exists. The
// link is the one file the switch owns: nothing of the user's is edited,
// and removing the link undoes it.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

struct CliStatus {
  bool available = false;          // the tool lies beside the application
  std::optional<std::string> dir;  // its folder; null when it is missing
  bool on_path = false;            // the link exists and resolves to this copy's tool
  // What a terminal of this session types to run the tool: "pivra" when the
  // link is ours and its folder is on PATH, "~/.local/bin/pivra" when the
  // link is ours but its folder is not on PATH (yet); null without our link.
  std::optional<std::string> command;
  bool operator==(const CliStatus&) const = default;
};

// {"available":..,"dir":..,"on_path":..,"command":..}
nlohmann::ordered_json cli_status_json(const CliStatus& status);

// HOME when it is set and not empty, else the home folder of the user's
// password entry; none when neither gives one.
std::optional<std::filesystem::path> user_home_folder(const EnvLookup& env = process_env);

// ~/.local/bin/pivra
std::filesystem::path cli_link_path(const std::filesystem::path& home);

// `tool` is the tool beside the application (cli_exe_path); `home` the
// user's home folder; PATH is read from `env`.
CliStatus read_cli_status(const std::optional<std::filesystem::path>& tool,
                          const std::optional<std::filesystem::path>& home, const EnvLookup& env = process_env);

// Enabling makes the link (and ~/.local/bin when missing); an existing link
// of ours is left alone, a dangling one or one to another copy's tool is
// replaced at once by a new link renamed over it; anything else in its
// place (a file, a folder, a link to another program) is never touched and
// the switch fails. Disabling removes only a link to this copy's tool.
// The reply is the status read afresh.
Result<CliStatus> set_cli_on_path_impl(bool enabled, const std::optional<std::filesystem::path>& tool,
                                       const std::optional<std::filesystem::path>& home);

// The one line a switch of `pivra_app` prints after it changed (or kept)
// the link: "Linked {link} -> {tool}", "{link} already links to {tool}",
// "Removed the link {link}" or "No link to this copy's pivra at {link}".
std::string cli_link_report(bool enabled, bool linked_before, const std::filesystem::path& link,
                            const std::filesystem::path& tool);

} // namespace pivra
