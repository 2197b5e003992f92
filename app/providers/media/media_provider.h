#pragma once
// The thread "pivra-media": mirrors the current media session on the island
// as the card "pivra.media" and carries out its buttons.
//
// The card is written only when something the user can see changed: texts,
// the playing state, the duration, or a position that drifted more than
// 2.5 s from where the page's own clock puts it. A session paused for more
// than two minutes loses its card until it plays again. The session is read
// when it signals a change, 150 ms after a press, when the settings change,
// and once a second while a card shows (to follow seeks, the pause limit and
// a card removed elsewhere); with no card on show the thread only waits.

#include <cstdint>
#include <optional>
#include <string>

#include "app/providers/media/media_session.h"
#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::uint64_t kMediaPauseLimitMs = 120000;
inline constexpr std::int64_t kMediaDriftLimitMs = 2500;
inline constexpr std::chrono::milliseconds kMediaReadAfterPress{150};
inline constexpr std::chrono::milliseconds kMediaReadWhileShown{1000};
inline constexpr std::string_view kMediaControlFailed = "[pivra] media control '{}' failed: {}";

// The provider's state and rules, apart from its thread and its clock.
class MediaCardKeeper {
 public:
  MediaCardKeeper(ActivityStore& store, MediaSessions& sessions) : store_(store), sessions_(sessions) {}

  // A press of one of the card's buttons; true when a session was found, so
  // that the session is read again shortly.
  bool press(const ActionInvoked& press);
  // The feature is off: a card on show goes at once.
  void switch_off();
  // One read of the current session at `now` (Unix milliseconds).
  void read(std::uint64_t now);

  bool card_shown() const { return last_.has_value(); }

 private:
  bool must_write(const MediaSessionInfo& info, std::uint64_t now) const;
  void write(const MediaSessionInfo& info, std::uint64_t now);
  void remove_card();

  ActivityStore& store_;
  MediaSessions& sessions_;
  std::optional<MediaSessionInfo> last_;  // what the card on show was written from
  std::uint64_t last_at_ = 0;
  std::string track_key_;  // kept across removals: a track coming back keeps its cover
  std::optional<std::string> artwork_;
  bool paused_ = false;
  std::uint64_t paused_since_ = 0;
};

// The provider's loop over any sessions: returns when the store's broadcast
// closes, leaving the card as it is.
void run_media_loop(const ProviderContext& context, MediaSessions& sessions, ProviderWait& waits);

// The thread body: MPRIS players on the session bus.
void run_media_provider(ProviderContext context);

} // namespace pivra
