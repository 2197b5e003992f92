#pragma once
// The system's media sessions as the media provider sees them: one current
// session (the player that last started playing, else the one seen last),
// read whole, its cover, and its three buttons. On Linux these are MPRIS
// players on the session bus (mpris_sessions.h); tests use a fake.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

// One read of the current session. Texts are valid UTF-8, neither trimmed
// nor cut.
struct MediaSessionInfo {
  std::string title;
  std::string artist;  // several artists joined with ", "
  std::string album;
  std::string app;     // the player's display name; never empty
  bool playing = false;
  // Present only while the duration is known, and then within 0..duration.
  std::optional<std::int64_t> position_ms;
  // Present when the track is at least 1 ms long.
  std::optional<std::int64_t> duration_ms;
  bool operator==(const MediaSessionInfo&) const = default;
};

class MediaSessions {
 public:
  virtual ~MediaSessions() = default;

  // The current session, or none when there is none or it cannot be read.
  virtual std::optional<MediaSessionInfo> read() = 0;
  // The cover of the track last read, at most kMaxCoverBytes, or none.
  virtual std::optional<std::string> read_cover() = 0;
  // Sends a button ("previous", "play_pause", "next"; other ids send
  // nothing) to the current session. None when there is no session;
  // otherwise whether the request failed, and why.
  virtual std::optional<Status> press(std::string_view action_id) = 0;
};

inline constexpr std::size_t kMaxCoverBytes = 500000;

} // namespace pivra
