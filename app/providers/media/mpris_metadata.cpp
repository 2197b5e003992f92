/*
 * Converts a player's property dictionary into one session read and has no failure result: missing
 * texts become empty, a missing length leaves the duration unknown, and a missing position counts
 * as 0 before it is clamped.
 */
#include "app/providers/media/mpris_metadata.h"

#include "app/providers/media/media_card.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

std::string text_or_empty(const DbusValue& value) { return sanitize_utf8(value.text().value_or("")); }

// An array of texts joined with ", "; a single text is taken as it is.
std::string artists(const DbusValue& value) {
  if (std::optional<std::vector<std::string>> list = value.texts()) {
    std::string joined;
    for (const std::string& one : *list) {
      // Looks at the joined text and not at the index, so empty names at the front leave no stray
      // separator: "" and "A" give "A".
      if (!joined.empty()) joined += ", ";
      joined += one;
    }
    return sanitize_utf8(joined);
  }
  return text_or_empty(value);
}

} // namespace

MprisRead read_mpris_player(const DbusValue& properties, std::string app) {
  MprisRead read;
  const DbusValue metadata = properties.lookup("Metadata");
  MediaSessionInfo& info = read.info;
  info.title = text_or_empty(metadata.lookup("xesam:title"));
  info.artist = artists(metadata.lookup("xesam:artist"));
  info.album = text_or_empty(metadata.lookup("xesam:album"));
  info.app = std::move(app);
  // Paused, stopped and a missing status all count as not playing.
  info.playing = properties.lookup("PlaybackStatus").text() == "Playing";

  const std::optional<std::int64_t> length_us = metadata.lookup("mpris:length").integer();
  // 1000 microseconds is the shortest length that still gives 1 ms; 999 would divide down to 0, so
  // it counts as unknown, like zero and negative lengths.
  const bool duration_known = length_us && *length_us >= 1000;
  if (duration_known) info.duration_ms = *length_us / 1000;
  const std::int64_t position_us = properties.lookup("Position").integer().value_or(0);
  info.position_ms = clamp_media_position(duration_known, position_us / 1000, info.duration_ms.value_or(0));

  if (std::optional<std::string> art = metadata.lookup("mpris:artUrl").text()) read.art_url = std::move(*art);
  return read;
}

} // namespace pivra
