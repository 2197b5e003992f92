/*
 * Fills and searches the map of command rows, each way of adding setting the handler and queue
 * that its kind is dispatched with.
 */
#include "app/shell/command_table.h"

namespace pivra {

bool CommandTable::add(std::string name, CommandKind kind, CommandHandler handler) {
  // Copied before `name` is moved into the map below; other kinds leave the queue empty.
  std::string queue = kind == CommandKind::serial ? name : std::string();
  return rows_.try_emplace(std::move(name), CommandRow{kind, std::move(handler), {}, std::move(queue), nullptr}).second;
}

bool CommandTable::add_queued(std::string name, std::string queue, CommandHandler handler, NewestWins newest_wins) {
  return rows_
      .try_emplace(std::move(name),
                   CommandRow{CommandKind::serial, std::move(handler), {}, std::move(queue), std::move(newest_wins)})
      .second;
}

bool CommandTable::add_deferred(std::string name, DeferredHandler handler) {
  return rows_.try_emplace(std::move(name), CommandRow{CommandKind::deferred, {}, std::move(handler), {}, nullptr})
      .second;
}

// The pointer stays valid while rows are added, since map nodes do not move.
const CommandRow* CommandTable::find(std::string_view name) const {
  auto found = rows_.find(name);
  return found == rows_.end() ? nullptr : &found->second;
}

} // namespace pivra
