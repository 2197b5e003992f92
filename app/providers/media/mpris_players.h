#pragma once
// Which MPRIS player is the current session: the one that last started
// playing, else the one that appeared last. Players are known by their
// well-known bus name ("org.mpris.MediaPlayer2.mpv") and the unique name
// that owns it, which is what their signals carry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

inline constexpr std::string_view kMprisNamePrefix = "org.mpris.MediaPlayer2.";

class MprisPlayers {
 public:
  void appeared(std::string name, std::string owner);
  void vanished(std::string_view name);
  // A player was seen to start playing, by its unique name or its bus name.
  void started_playing(std::string_view owner_or_name);
  void clear() { players_.clear(); }

  std::optional<std::string> current() const;
  // The id of a player's application, once read (its desktop entry or its
  // bus name's last part); none until then.
  std::optional<std::string> app_id(std::string_view name) const;
  void set_app_id(std::string_view name, std::string id);

 private:
  struct Player {
    std::string name;
    std::string owner;
    std::uint64_t seen = 0;
    std::uint64_t started = 0;  // 0: never seen playing
    std::optional<std::string> app_id;
  };
  Player* find(std::string_view name);
  const Player* find(std::string_view name) const;

  std::vector<Player> players_;
  std::uint64_t clock_ = 0;
};

// What media_app_name is given for a player: its desktop entry when it has
// one, else the part of its bus name after the prefix without a
// ".instance<n>" suffix ("org.mpris.MediaPlayer2.chromium.instance7" ->
// "chromium").
std::string mpris_app_id(std::string_view bus_name, const std::optional<std::string>& desktop_entry);

} // namespace pivra
