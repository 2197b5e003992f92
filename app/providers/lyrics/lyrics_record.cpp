/*
 * Reads a lyrics record from JSON and picks the best of several for a requested track. The choice
 * first filters out records without lyrics or with a foreign title or artist, then ranks the rest
 * by score, and last turns the winner into instrumental, synced or plain lyrics. Titles and
 * artists are compared in one normalised form throughout, and the same length tolerance serves the
 * ranking and the decision to show synced lines.
 */
#include "app/providers/lyrics/lyrics_record.h"

#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "core/lyrics/lyrics_text.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::array<std::string_view, 6> kRecordKeys = {"trackName",    "artistName",  "duration",
                                                         "instrumental", "plainLyrics", "syncedLyrics"};
constexpr std::uint64_t kCloseDurationMs = 3000;

bool has_text(const std::optional<std::string>& text) { return text && !is_blank(*text); }

std::int64_t record_duration_ms(double seconds) {
  const double ms = std::round(seconds * 1000.0);  // halves away from zero
  if (std::isnan(ms)) return 0;
  // The literal rounds to 2^63 as a double, one more than the largest int64, so >= is needed:
  // casting that value would be undefined.
  if (ms >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (ms <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ms);
}

std::uint64_t difference(std::uint64_t requested, std::int64_t record) {
  // 128 bits hold the gap between any two inputs. The largest, 2^64 - 1 minus -2^63, does not even
  // fit 64 unsigned bits and is capped below.
  __int128 diff = static_cast<__int128>(requested) - record;
  if (diff < 0) diff = -diff;
  if (diff > static_cast<__int128>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(diff);
}

} // namespace

JsonResult<LyricsRecord> read_lyrics_record(const JsonValue& value) {
  JsonObjectReader r(value, "struct Record", kRecordKeys, UnknownKeys::skip);
  LyricsRecord record;
  record.track_name = r.get("trackName", Need::optional, read_string);
  record.artist_name = r.get("artistName", Need::optional, read_string);
  record.duration = r.get("duration", Need::optional, read_f64);
  // Only an absent key gives false here; an explicit null is an error, unlike for the optional
  // fields.
  record.instrumental = r.get("instrumental", Need::defaulted, read_bool).value_or(false);
  record.plain_lyrics = r.get("plainLyrics", Need::optional, read_string);
  record.synced_lyrics = r.get("syncedLyrics", Need::optional, read_string);
  return r.finish(std::move(record));
}

bool score_at_least(const LyricsScore& a, const LyricsScore& b) {
  // Tuples compare from the left, so an earlier field outweighs all later ones. Subtracting from
  // the maximum turns the smaller difference into the larger rank: 1000 ms beats 2000 ms.
  auto rank = [](const LyricsScore& s) {
    return std::make_tuple(s.exact_title, s.duration_close, s.has_synced, s.has_plain,
                           std::numeric_limits<std::uint64_t>::max() - s.difference_ms);
  };
  return rank(a) >= rank(b);
}

bool record_has_synced(const LyricsRecord& record) {
  return record.synced_lyrics && !lrc_lines(*record.synced_lyrics).empty();
}

std::optional<Lyrics> lyrics_from_record(const LyricsRecord& record, bool use_synced) {
  if (record.instrumental) return Lyrics(InstrumentalLyrics{});
  std::vector<Line> lines;
  if (record.synced_lyrics) lines = lrc_lines(*record.synced_lyrics);
  if (use_synced && !lines.empty()) return Lyrics(SyncedLyrics{std::move(lines)});
  // Blankness is only tested; the text itself is passed on untrimmed.
  if (has_text(record.plain_lyrics)) return Lyrics(PlainLyrics{*record.plain_lyrics});
  // Here the lines are either missing or not wanted as synced. If there are some, their words are
  // joined without times, so {1000, "a"}, {2000, "b"} becomes "a\nb".
  if (lines.empty()) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i].text;
  }
  return Lyrics(PlainLyrics{std::move(text)});
}

LyricsScore score_lyrics_candidate(std::string_view title, std::optional<std::uint64_t> duration_ms,
                                   const LyricsRecord& record) {
  LyricsScore score;
  score.exact_title = normalize_for_match(title, clean_track_title) ==
                      normalize_for_match(record.track_name.value_or(""), clean_track_title);
  const bool both_known = duration_ms && record.duration;
  // An unknown length counts as close with difference 0, so such a record ranks level with an
  // exact match on length and above one that is 1 s off.
  score.difference_ms = both_known ? difference(*duration_ms, record_duration_ms(*record.duration)) : 0;
  score.duration_close = !both_known || score.difference_ms <= kCloseDurationMs;
  score.has_synced = record_has_synced(record);
  score.has_plain = has_text(record.plain_lyrics);
  return score;
}

std::string normalize_for_match(std::string_view text, TitleCleaner cleaner) {
  // The cleaner sees the original case; lowering comes after it.
  std::string lowered = to_lower(cleaner(text));
  std::string out;
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    // The curly apostrophe takes three bytes in UTF-8. The loop's own step skips one and i += 2
    // the others.
    if (lowered.compare(i, 3, "\u2019") == 0) {
      out += '\'';
      i += 2;
    } else {
      out += lowered[i];
    }
  }
  return out;
}

bool titles_match(std::string_view requested, const std::optional<std::string>& candidate, TitleCleaner cleaner) {
  const std::string a = normalize_for_match(requested, cleaner);
  // An empty request matches every candidate, but an empty candidate must be refused below, since
  // find would locate an empty string in any text.
  if (a.empty()) return true;
  const std::string b = normalize_for_match(candidate.value_or(""), cleaner);
  if (b.empty()) return false;
  return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

std::optional<Lyrics> choose_lyrics_candidate(const std::vector<LyricsRecord>& records, std::string_view artist,
                                              std::string_view title, std::optional<std::uint64_t> duration_ms) {
  // Points into records, which stays unchanged for the whole call.
  const LyricsRecord* best = nullptr;
  LyricsScore best_score;
  for (const LyricsRecord& record : records) {
    const bool has_lyrics = record.instrumental || record_has_synced(record) || has_text(record.plain_lyrics);
    if (!has_lyrics || !titles_match(title, record.track_name, clean_track_title) ||
        !titles_match(artist, record.artist_name, clean_artist_name)) {
      continue;
    }
    LyricsScore score = score_lyrics_candidate(title, duration_ms, record);
    if (!best || score_at_least(score, best_score)) {
      best = &record;
      best_score = score;
    }
  }
  if (!best) return std::nullopt;
  // The winner may still be too far off in length for its timings to fit. Asked for 200000 ms, a
  // 204 s record differs by 4000 ms, more than 3000, so its plain text is given instead.
  bool use_synced = true;
  if (duration_ms && best->duration) {
    use_synced = difference(*duration_ms, record_duration_ms(*best->duration)) <= kCloseDurationMs;
  }
  return lyrics_from_record(*best, use_synced);
}

} // namespace pivra
