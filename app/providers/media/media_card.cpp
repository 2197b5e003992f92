/*
 * Turns a read of the current media session into the card shown for it. Cover bytes become a data
 * URL, a player's id becomes a readable name, and the position is held within the track. The card
 * builder then takes the session values and the finished cover, cuts the texts and fills in
 * fallbacks. These are plain functions with no shared state, so the caller decides when a cover is
 * read again, with the track key to compare.
 */
#include "app/providers/media/media_card.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "core/base64/base64.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t kTitleChars = 120;
constexpr std::size_t kTextChars = 240;

// Keys are in lower case because they are searched for in a lowered id. The first hit in table
// order wins, so order matters for an id containing two keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kKnownApps = {{
    {"spotify", "Spotify"},
    {"zunemusic", "Media Player"},
    {"zunevideo", "Movies & TV"},
    {"msedge", "Edge"},
    {"chrome", "Chrome"},
    {"firefox", "Firefox"},
    {"308046b0af4a39cb", "Firefox"},
    {"brave", "Brave"},
    {"opera", "Opera"},
    {"vlc", "VLC"},
    {"applemusic", "Apple Music"},
    {"itunes", "iTunes"},
    {"tidal", "TIDAL"},
    {"deezer", "Deezer"},
    {"foobar", "foobar2000"},
    {"musicbee", "MusicBee"},
    {"youtube", "YouTube Music"},
}};

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

std::optional<std::string_view> image_type(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (bytes.size() >= 4 && starts_with(bytes, "\x89PNG")) return "image/png";
  if (starts_with(bytes, "\xFF\xD8")) return "image/jpeg";
  // The format name stands at bytes 8 to 11, after a four-byte size. The length test comes first
  // because substr throws when its start is past the end.
  if (bytes.size() >= 13 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (bytes.size() >= 4 && starts_with(bytes, "GIF8")) return "image/gif";
  return std::nullopt;
}

std::optional<std::string> cut_or_none(std::string_view text, std::size_t chars) {
  // Empty text becomes none, but text made of spaces is kept.
  if (text.empty()) return std::nullopt;
  return std::string(cut_to_code_points(text, chars));
}

Action button(std::string_view id, std::string_view label) { return make_action(id, label, false); }

} // namespace

std::optional<std::int64_t> clamp_media_position(bool duration_known, std::int64_t position_ms,
                                                 std::int64_t duration_ms) {
  if (!duration_known) return std::nullopt;
  // std::clamp needs its lower bound to be no greater than its upper, so a negative duration is
  // raised to 0 and the result is then 0.
  return std::clamp<std::int64_t>(position_ms, 0, std::max<std::int64_t>(duration_ms, 0));
}

std::optional<std::string> artwork_data_url(std::string_view bytes) {
  std::optional<std::string_view> type = image_type(bytes);
  if (!type || bytes.size() > kMaxCoverBytes) return std::nullopt;
  std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return "data:" + std::string(*type) + ";base64," + encode_base64(raw);
}

std::string media_app_name(std::string_view id) {
  const std::string lower = ascii_lower(id);
  for (const auto& [key, name] : kKnownApps) {
    if (lower.find(key) != std::string::npos) return std::string(name);
  }
  // The fallback works on the original id, so its case is kept. "Vendor.Player_abc123!App" loses
  // "!App", then "_abc123", and the last dot leaves "Player".
  std::string_view name = id.substr(0, id.find('!'));
  name = name.substr(0, name.find('_'));
  if (std::size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // The extension has to go before the cut at the last dot, or "mpv.exe" would be named "exe".
  if (name.ends_with(".exe") || name.ends_with(".EXE")) name.remove_suffix(4);
  if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return name.empty() ? "Media" : std::string(name);
}

std::string media_track_key(const MediaSessionInfo& info) {
  // The separator keeps field borders apart: title "ab" with artist "c" must not equal title "a"
  // with artist "bc".
  return info.title + '\x1f' + info.artist + '\x1f' + info.album;
}

ActivityInput media_card(const MediaSessionInfo& info, const std::optional<std::string>& artwork) {
  ActivityInput card;
  card.id = std::string(kMediaId);
  card.source = std::string(kMediaId);
  std::string_view title = cut_to_code_points(info.title, kTitleChars);
  // Tested after the cut, so a title of 121 spaces and an "x", cut to 120 spaces, counts as blank.
  card.title = is_blank(title) ? "Unknown track" : std::string(title);
  card.subtitle = cut_or_none(info.artist.empty() ? info.app : info.artist, kTextChars);
  card.icon = "builtin:music";
  card.template_ = ActivityTemplate::media;
  card.priority = ActivityPriority::low;
  // The middle button's label follows the playing state, while its id stays the same for both.
  card.actions = std::vector<Action>{button("previous", "Previous"),
                                     button("play_pause", info.playing ? "Pause" : "Play"), button("next", "Next")};
  Media media;
  media.artist = cut_or_none(info.artist, kTextChars);
  media.album = cut_or_none(info.album, kTextChars);
  media.artwork = artwork;
  media.app = cut_or_none(info.app, kTextChars);
  media.playing = info.playing;
  // Negative values are raised to 0 before the cast, which would otherwise turn -1 into a huge
  // unsigned number.
  if (info.position_ms) media.position_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(*info.position_ms, 0));
  if (info.duration_ms) media.duration_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(*info.duration_ms, 0));
  card.media = std::move(media);
  return card;
}

} // namespace pivra
