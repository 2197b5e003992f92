#pragma once
// Media sessions on Linux: MPRIS players on the session bus, followed through
// a private connection on the provider thread's own main context. Players
// appearing, vanishing or changing wake the provider; every call to a player
// gives up after two seconds, so a player that never answers only costs its
// card. Without a session bus there is no session; one that cannot be
// reached is tried again after a growing delay.

#include <memory>
#include <optional>
#include <string>

#include "app/platform/dbus_connection.h"
#include "app/platform/retry_backoff.h"
#include "app/platform/thread_main_context.h"
#include "app/providers/media/media_session.h"
#include "app/providers/media/mpris_players.h"
#include "app/providers/provider_wait.h"

namespace pivra {

class MprisSessions final : public MediaSessions {
 public:
  // On the thread that owns `context`; `wake` is told of every change.
  MprisSessions(ThreadMainContext& context, std::shared_ptr<ProviderWake> wake);

  std::optional<MediaSessionInfo> read() override;
  std::optional<std::string> read_cover() override;
  std::optional<Status> press(std::string_view action_id) override;

 private:
  // A connection with the players listed; false without a bus.
  bool connected();
  void list_players();
  std::string app_id(const std::string& name);

  ThreadMainContext& context_;
  std::shared_ptr<ProviderWake> wake_;
  std::unique_ptr<DbusConnection> bus_;
  // A bus that cannot be reached is tried again after a while, not on
  // every wake.
  RetryBackoff reconnect_{std::chrono::seconds(2), std::chrono::minutes(1)};
  // Shared with the signal handlers, which outlive nothing but the connection.
  std::shared_ptr<MprisPlayers> players_ = std::make_shared<MprisPlayers>();
  std::optional<std::string> art_url_;  // of the track last read
};

// The bytes of a cover named by a file:// address: a regular file of at most
// kMaxCoverBytes, opened without blocking (a FIFO or a device never stalls
// the provider). None for anything else.
std::optional<std::string> read_cover_file(std::string_view art_url);

} // namespace pivra
