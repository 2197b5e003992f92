/*
 * Keeps the known players and picks the current one by two stamps, when it last started and when
 * it appeared. Both come from one rising counter, so no clock is involved. The pick is made afresh
 * on each call, so nothing needs updating when a player goes.
 */
#include "app/providers/media/mpris_players.h"

#include "core/text/unicode.h"

namespace pivra {

MprisPlayers::Player* MprisPlayers::find(std::string_view name) {
  for (Player& player : players_) {
    if (player.name == name) return &player;
  }
  return nullptr;
}

const MprisPlayers::Player* MprisPlayers::find(std::string_view name) const {
  return const_cast<MprisPlayers*>(this)->find(name);
}

void MprisPlayers::appeared(std::string name, std::string owner) {
  vanished(name);  // a new owner is a new player
  // The counter is raised before use, so a real stamp is at least 1 and a start of 0 ranks below
  // it.
  players_.push_back(Player{std::move(name), std::move(owner), ++clock_, 0, std::nullopt});
}

void MprisPlayers::vanished(std::string_view name) {
  std::erase_if(players_, [&](const Player& player) { return player.name == name; });
}

void MprisPlayers::started_playing(std::string_view owner_or_name) {
  for (Player& player : players_) {
    // No stop at the first match, since one owner can hold several names.
    if (player.owner == owner_or_name || player.name == owner_or_name) player.started = ++clock_;
  }
}

std::optional<std::string> MprisPlayers::current() const {
  const Player* best = nullptr;
  for (const Player& player : players_) {
    // A player seen at 1 and started at 3 beats one seen at 2 and never started. If neither has
    // started, the starts tie at 0 and the later appearance wins.
    if (!best || player.started > best->started || (player.started == best->started && player.seen > best->seen)) {
      best = &player;
    }
  }
  if (!best) return std::nullopt;
  return best->name;
}

std::optional<std::string> MprisPlayers::app_id(std::string_view name) const {
  const Player* player = find(name);
  return player ? player->app_id : std::nullopt;
}

void MprisPlayers::set_app_id(std::string_view name, std::string id) {
  if (Player* player = find(name)) player->app_id = std::move(id);
}

std::string mpris_app_id(std::string_view bus_name, const std::optional<std::string>& desktop_entry) {
  // A blank entry counts as none, so the bus name is used.
  if (desktop_entry && !is_blank(*desktop_entry)) return *desktop_entry;
  std::string_view suffix = bus_name;
  if (suffix.starts_with(kMprisNamePrefix)) suffix.remove_prefix(kMprisNamePrefix.size());
  if (std::size_t instance = suffix.find(".instance"); instance != std::string_view::npos) {
    suffix = suffix.substr(0, instance);
  }
  return std::string(suffix);
}

} // namespace pivra
