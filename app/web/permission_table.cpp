/*
 * Builds the table of shell commands granted to the four windows and answers whether a window's
 * page may invoke a command. A name with a colon needs a matching grant; a name without one is
 * open to local pages.
 */
#include "app/web/permission_table.h"

#include <algorithm>

namespace pivra {

PermissionTable page_permissions() {
  const std::vector<std::string> windows = {"draw", "island", "settings", "tray-menu"};
  const std::vector<std::string> commands = {
      "event:emit", "event:emit_to", "event:listen", "event:unlisten", "window:close", "window:hide", "window:set_size",
  };
  PermissionTable table;
  for (const std::string& command : commands) {
    table.commands.push_back({command, {PermissionGrant{ExecutionContext::local, windows, {}, std::nullopt}}});
  }
  return table;
}

bool may_invoke(const PermissionTable& table, std::string_view command, std::string_view window_label,
                bool local_page) {
  // Comes first, so that a page that is not local is refused even for names without a colon.
  if (!local_page) return false;
  if (command.find(':') == std::string_view::npos) return true;
  auto entry = std::find_if(table.commands.begin(), table.commands.end(),
                            [command](const PermissionEntry& e) { return e.command == command; });
  if (entry == table.commands.end()) return false;
  return std::any_of(entry->grants.begin(), entry->grants.end(), [window_label](const PermissionGrant& grant) {
    return std::find(grant.windows.begin(), grant.windows.end(), window_label) != grant.windows.end();
  });
}

}  // namespace pivra
