#pragma once
// A player's org.mpris.MediaPlayer2.Player properties (the reply of GetAll)
// as one read of the session. Whatever a player sends, the read holds valid
// UTF-8 texts and sane times: a value of the wrong type counts as absent,
// several artists are joined with ", ", times in microseconds become
// milliseconds, and the position lies within the track. Position is the
// player's own live value; nothing is extrapolated.

#include <optional>
#include <string>

#include "app/platform/dbus_connection.h"
#include "app/providers/media/media_session.h"

namespace pivra {

struct MprisRead {
  MediaSessionInfo info;
  std::optional<std::string> art_url;  // mpris:artUrl as given
};

MprisRead read_mpris_player(const DbusValue& properties, std::string app);

} // namespace pivra
