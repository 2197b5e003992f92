#pragma once
// Which of the shell's own commands a page may invoke. Shell commands are named
// "<module>:<command>" ("window:set_size", "event:listen"); names without a colon are the
// application's own native commands, open to every local page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

enum class ExecutionContext { local };  // pages served from the asset map, never a remote address

struct PermissionGrant {
  ExecutionContext context = ExecutionContext::local;
  std::vector<std::string> windows;   // exact window labels
  std::vector<std::string> webviews;  // exact webview labels; none listed
  std::optional<std::string> scope;
};

struct PermissionEntry {
  std::string command;
  std::vector<PermissionGrant> grants;
};

struct PermissionTable {
  std::vector<PermissionEntry> commands;  // ascending by command
};

// The shell's core default set (event listen, unlisten, emit, emit-to) plus window close, hide and
// set-size, each granted once to local pages of the four windows. Nothing of the autostart or
// link-opener modules is granted.
PermissionTable page_permissions();

bool may_invoke(const PermissionTable& table, std::string_view command, std::string_view window_label,
                bool local_page);

}  // namespace pivra
