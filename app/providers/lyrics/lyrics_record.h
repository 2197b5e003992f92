#pragma once
// One track of the lyrics service's replies, and the choice among them: a
// record counts when it has lyrics and its title and artist match the
// request; among those the best match wins, synced lines preferred, unless
// its length is more than 3 s away from the track's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/providers/lyrics/lyrics.h"
#include "core/json/json_reader.h"

namespace pivra {

// Every key optional, other keys ignored; a value of another type makes the
// whole reply unreadable.
struct LyricsRecord {
  std::optional<std::string> track_name;
  std::optional<std::string> artist_name;
  std::optional<double> duration;  // seconds
  bool instrumental = false;
  std::optional<std::string> plain_lyrics;
  std::optional<std::string> synced_lyrics;  // LRC
};

JsonResult<LyricsRecord> read_lyrics_record(const JsonValue& value);

// Compared field by field, true before false, then the smaller difference.
struct LyricsScore {
  bool exact_title = false;
  bool duration_close = false;
  bool has_synced = false;
  bool has_plain = false;
  std::uint64_t difference_ms = 0;  // 0 when either length is unknown
};
// Whether `a` is at least as good as `b`.
bool score_at_least(const LyricsScore& a, const LyricsScore& b);

using TitleCleaner = std::string (*)(std::string_view);

bool record_has_synced(const LyricsRecord& record);
std::optional<Lyrics> lyrics_from_record(const LyricsRecord& record, bool use_synced);
LyricsScore score_lyrics_candidate(std::string_view title, std::optional<std::uint64_t> duration_ms,
                                   const LyricsRecord& record);
std::string normalize_for_match(std::string_view text, TitleCleaner cleaner);
bool titles_match(std::string_view requested, const std::optional<std::string>& candidate, TitleCleaner cleaner);
// `artist` and `title` are already cleaned. On a complete tie the later
// record wins.
std::optional<Lyrics> choose_lyrics_candidate(const std::vector<LyricsRecord>& records, std::string_view artist,
                                              std::string_view title, std::optional<std::uint64_t> duration_ms);

} // namespace pivra
