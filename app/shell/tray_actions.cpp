/*
 * Stores and finds tray actions in a map, whose rows stay in place when others are added, so a
 * found pointer remains good.
 */
#include "app/shell/tray_actions.h"

namespace pivra {

bool TrayActions::add(std::string name, TrayAction action) {
  return rows_.try_emplace(std::move(name), std::move(action)).second;
}

const TrayAction* TrayActions::find(std::string_view name) const {
  auto found = rows_.find(name);
  return found == rows_.end() ? nullptr : &found->second;
}

} // namespace pivra
