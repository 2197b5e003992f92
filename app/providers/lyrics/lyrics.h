#pragma once
// The answer of a lyrics lookup and its JSON form, which is both the reply of
// get_lyrics and what lyrics.json keeps (externally tagged):
//   {"Synced":[{"at_ms":1500,"text":"..."}]}, {"Plain":"..."}, "Instrumental", "NotFound"

#include <string>
#include <variant>
#include <vector>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/lyrics/lrc.h"

namespace pivra {

struct SyncedLyrics {
  std::vector<Line> lines;  // sorted by time; never empty when found
  bool operator==(const SyncedLyrics&) const = default;
};
struct PlainLyrics {
  std::string text;
  bool operator==(const PlainLyrics&) const = default;
};
struct InstrumentalLyrics {
  bool operator==(const InstrumentalLyrics&) const = default;
};
struct LyricsNotFound {
  bool operator==(const LyricsNotFound&) const = default;
};

using Lyrics = std::variant<LyricsNotFound, SyncedLyrics, PlainLyrics, InstrumentalLyrics>;

void write_lyrics(JsonWriter& out, const Lyrics& lyrics);
std::string write_lyrics(const Lyrics& lyrics);
// A variant name other than the four, or a line without at_ms or text, is
// an error.
JsonResult<Lyrics> read_lyrics(const JsonValue& value);

} // namespace pivra
