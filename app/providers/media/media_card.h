#pragma once
// The card "pivra.media" as the island draws it, and the rules that build it
// from a read of the current session.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/providers/media/media_session.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kMediaId = "pivra.media";

// None when the duration is unknown, else the position within 0..duration.
std::optional<std::int64_t> clamp_media_position(bool duration_known, std::int64_t position_ms,
                                                 std::int64_t duration_ms);

// "data:image/png;base64,..." for a PNG, JPEG, WEBP or GIF cover of at most
// kMaxCoverBytes, recognised by its first bytes; none for anything else.
std::optional<std::string> artwork_data_url(std::string_view bytes);

// The name shown for a player: a known application found anywhere in `id`
// (ASCII case ignored), else the last part of the id ("mpv",
// "org.gnome.Lollypop" -> "Lollypop"), else "Media".
std::string media_app_name(std::string_view id);

// Title, artist and album: a track whose key is unchanged keeps its cover.
std::string media_track_key(const MediaSessionInfo& info);

// Texts are cut to the store's limits (title 120, the others 240
// characters), so no player's metadata can make the store refuse the card.
ActivityInput media_card(const MediaSessionInfo& info, const std::optional<std::string>& artwork);

} // namespace pivra
