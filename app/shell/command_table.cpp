#include "app/shell/command_table.h"

namespace pivra {

bool CommandTable::add(std::string name, CommandKind kind, CommandHandler handler) {
  return rows_.try_emplace(std::move(name), CommandRow{kind, std::move(handler), {}}).second;
}

bool CommandTable::add_deferred(std::string name, DeferredHandler handler) {
  return rows_.try_emplace(std::move(name), CommandRow{CommandKind::deferred, {}, std::move(handler)}).second;
}

const CommandRow* CommandTable::find(std::string_view name) const {
  auto found = rows_.find(name);
  return found == rows_.end() ? nullptr : &found->second;
}

} // namespace pivra
