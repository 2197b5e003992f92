/*
 * Follows the media players on the session bus and talks to the current one. Reads and presses
 * both go through the connection check first, which reconnects when needed, subscribes to the
 * players' signals and lists the players already running. From then on the signals keep the player
 * list current and wake the provider. A read also leaves behind the cover address that the cover
 * read uses, so the two belong together in that order.
 */
#include "app/providers/media/mpris_sessions.h"

#include "app/providers/media/media_card.h"
#include "app/providers/media/mpris_metadata.h"
#include "core/base/read_file.h"

namespace pivra {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kMprisNamespace = "org.mpris.MediaPlayer2";

// An unknown id gives none, so that no method name is made up from it.
std::optional<std::string> player_method(std::string_view action_id) {
  if (action_id == "previous") return "Previous";
  if (action_id == "play_pause") return "PlayPause";
  if (action_id == "next") return "Next";
  return std::nullopt;
}

} // namespace

MprisSessions::MprisSessions(ThreadMainContext& context, std::shared_ptr<ProviderWake> wake)
    : context_(context), wake_(std::move(wake)) {}

bool MprisSessions::connected() {
  if (bus_ && !bus_->closed()) return true;
  bus_.reset();
  // The list was built through the lost connection and may have missed changes since; it is filled
  // again after reconnecting.
  players_->clear();
  const auto now = RetryBackoff::Clock::now();
  // Until the next try is due, reads find no session, so a card on show is removed in the
  // meantime.
  if (!reconnect_.may_try(now)) return false;
  Result<std::unique_ptr<DbusConnection>> opened = DbusConnection::open_session(context_);
  if (!opened) {
    reconnect_.failed(now);
    return false;
  }
  reconnect_.succeeded();
  bus_ = std::move(*opened);

  // The handlers hold weak pointers, so a signal neither keeps the player list or the wake alive
  // nor touches them once they are gone.
  std::weak_ptr<MprisPlayers> players = players_;
  std::weak_ptr<ProviderWake> wake = wake_;
  bus_->subscribe({kBusName, kBusName, "NameOwnerChanged", "/org/freedesktop/DBus", kMprisNamespace, true},
                  [players, wake](const DbusSignal& signal) {
                    auto held = players.lock();
                    std::optional<std::string> name = signal.parameters.child(0).text();
                    // The signal carries the name, the old owner and the new owner; an empty new
                    // owner means that the name has left the bus.
                    std::optional<std::string> owner = signal.parameters.child(2).text();
                    // The prefix ends in a dot, so the bare name "org.mpris.MediaPlayer2" does not
                    // count as a player.
                    if (!held || !name || !owner || !name->starts_with(kMprisNamePrefix)) return;
                    if (owner->empty()) {
                      held->vanished(*name);
                    } else {
                      held->appeared(*name, *owner);
                    }
                    if (auto w = wake.lock()) w->notify(kWokenBySource);
                  });
  // The sender is left open because players share the same object path and interface; the signal
  // itself tells which one sent it.
  bus_->subscribe({"", kProperties, "PropertiesChanged", kObjectPath, kPlayerInterface, false},
                  [players, wake](const DbusSignal& signal) {
                    auto held = players.lock();
                    if (!held) return;
                    // Child 1 holds the changed properties. Other changes, such as a pause or a
                    // new title, leave the players' order alone but still wake the provider below.
                    if (signal.parameters.child(1).lookup("PlaybackStatus").text() == "Playing") {
                      // The sender is the unique name, which is why players are also matched by
                      // owner.
                      held->started_playing(signal.sender);
                    }
                    if (auto w = wake.lock()) w->notify(kWokenBySource);
                  });
  // Listed after subscribing, so a player that appears in between is not missed. One met both ways
  // is still held once, as adding a name first drops its earlier entry.
  list_players();
  return true;
}

// The players already there, in the bus's order; those playing count as
// having started in that order.
void MprisSessions::list_players() {
  Result<DbusValue> names = bus_->call(kBusName, "/org/freedesktop/DBus", kBusName, "ListNames");
  if (!names) return;
  for (const std::string& name : names->child(0).texts().value_or(std::vector<std::string>{})) {
    if (!name.starts_with(kMprisNamePrefix)) continue;
    Result<DbusValue> owner =
        bus_->call(kBusName, "/org/freedesktop/DBus", kBusName, "GetNameOwner", g_variant_new("(s)", name.c_str()));
    // A player can leave between the listing and this call; it is skipped and the others are still
    // listed.
    if (!owner) continue;
    std::optional<std::string> unique = owner->child(0).text();
    if (!unique) continue;
    players_->appeared(name, *unique);
    Result<DbusValue> status = bus_->call(name, kObjectPath, kProperties, "Get",
                                          g_variant_new("(ss)", kPlayerInterface, "PlaybackStatus"));
    // The reply wraps the value in a variant, hence the unboxing.
    if (status && status->child(0).unboxed().text() == "Playing") players_->started_playing(name);
  }
}

std::string MprisSessions::app_id(const std::string& name) {
  if (std::optional<std::string> known = players_->app_id(name)) return *known;
  Result<DbusValue> entry = bus_->call(name, kObjectPath, kProperties, "Get", g_variant_new("(ss)", kRootInterface, "DesktopEntry"));
  std::optional<std::string> desktop_entry;
  if (entry) desktop_entry = entry->child(0).unboxed().text();
  std::string id = mpris_app_id(name, desktop_entry);
  // The fallback from the bus name is stored too, so a player without a desktop entry is asked
  // only once while its entry lasts.
  players_->set_app_id(name, id);
  return id;
}

std::optional<MediaSessionInfo> MprisSessions::read() {
  // Cleared before anything can fail, so that a read without a result leaves no cover address from
  // an earlier one.
  art_url_.reset();
  if (!connected()) return std::nullopt;
  std::optional<std::string> name = players_->current();
  if (!name) return std::nullopt;
  Result<DbusValue> properties = bus_->call(*name, kObjectPath, kProperties, "GetAll", g_variant_new("(s)", kPlayerInterface));
  if (!properties) return std::nullopt;
  MprisRead read = read_mpris_player(properties->child(0), media_app_name(app_id(*name)));
  art_url_ = std::move(read.art_url);
  return std::move(read.info);
}

std::optional<std::string> MprisSessions::read_cover() {
  if (!art_url_) return std::nullopt;
  return read_cover_file(*art_url_);
}

std::optional<Status> MprisSessions::press(std::string_view action_id) {
  if (!connected()) return std::nullopt;
  std::optional<std::string> name = players_->current();
  if (!name) return std::nullopt;
  std::optional<std::string> method = player_method(action_id);
  // Nothing is sent, yet this counts as success: a session exists, and none would tell the caller
  // that there is no session.
  if (!method) return Status{};
  Result<DbusValue> done = bus_->call(*name, kObjectPath, kPlayerInterface, *method);
  if (!done) return Status(done.take_error());
  return Status{};
}

std::optional<std::string> read_cover_file(std::string_view art_url) {
  // Covers at web addresses give none; nothing is fetched over the network.
  if (!art_url.starts_with("file://")) return std::nullopt;
  // The GLib call needs a terminated string, which a string_view does not promise.
  const std::string url(art_url);
  gchar* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
  if (!path) return std::nullopt;
  Result<std::string, FileReadError> bytes = read_whole_file(path, kMaxCoverBytes);
  // The path belongs to this function and is freed before the result is checked, so both outcomes
  // release it.
  g_free(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

} // namespace pivra
