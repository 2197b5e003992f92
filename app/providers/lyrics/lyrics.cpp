/*
 * Converts a lyrics answer to JSON and back. The writer picks the form by the variant's
 * alternative: answers with content become an object whose one key is the tag, those without
 * become a bare string. The reader takes the same decision from the JSON kind first and the tag
 * second, and refuses whatever fits neither form. Both sides have to change together, since stored
 * answers are read back with this reader.
 */
#include "app/providers/lyrics/lyrics.h"

#include <array>

namespace pivra {
namespace {

// The names an unknown tag is reported against; a new variant has to be added here as well.
constexpr std::array<std::string_view, 4> kVariants = {"Synced", "Plain", "Instrumental", "NotFound"};
constexpr std::array<std::string_view, 2> kLineKeys = {"at_ms", "text"};

JsonResult<Line> read_line(const JsonValue& value) {
  JsonObjectReader r(value, "struct Line", kLineKeys, UnknownKeys::skip);
  Line line;
  // The fallback values merely let the line be built: a missing or wrong field is noted by the
  // reader and comes out of finish() as the error.
  line.at_ms = r.get("at_ms", Need::required, read_u64).value_or(0);
  line.text = r.get("text", Need::required, read_string).value_or("");
  return r.finish(std::move(line));
}

} // namespace

void write_lyrics(JsonWriter& out, const Lyrics& lyrics) {
  if (const auto* synced = std::get_if<SyncedLyrics>(&lyrics)) {
    out.begin_object();
    out.key("Synced");
    out.begin_array();
    for (const Line& line : synced->lines) {
      out.begin_object();
      out.key("at_ms");
      out.unsigned_integer(line.at_ms);
      out.key("text");
      out.string(line.text);
      out.end_object();
    }
    out.end_array();
    out.end_object();
  } else if (const auto* plain = std::get_if<PlainLyrics>(&lyrics)) {
    out.begin_object();
    out.key("Plain");
    out.string(plain->text);
    out.end_object();
  } else if (std::holds_alternative<InstrumentalLyrics>(lyrics)) {
    out.string("Instrumental");
  } else {
    // What remains is LyricsNotFound. An alternative added to the variant would end up here too,
    // unless it gets a branch of its own.
    out.string("NotFound");
  }
}

std::string write_lyrics(const Lyrics& lyrics) {
  JsonWriter out;
  write_lyrics(out, lyrics);
  return out.take();
}

JsonResult<Lyrics> read_lyrics(const JsonValue& value) {
  if (value.kind == JsonKind::string) {
    if (value.string == "Instrumental") return Lyrics(InstrumentalLyrics{});
    if (value.string == "NotFound") return Lyrics(LyricsNotFound{});
    return unknown_variant_error(value.string, kVariants, value.begin);
  }
  // The single key is the tag, so {} and an object with two keys are both refused.
  if (value.kind != JsonKind::object || value.members.size() != 1) {
    return invalid_type_error(value, "string or map");
  }
  const JsonMember& member = value.members[0];
  if (member.key == "Synced") {
    auto lines = read_list(member.value, read_line);
    if (!lines) {
      // The list reader knows the path from the list inwards; the tag is put in front so that the
      // error's path starts at the whole value.
      JsonError error = lines.take_error();
      return std::move(prefix_path_key(error, "Synced"));
    }
    return Lyrics(SyncedLyrics{std::move(*lines)});
  }
  if (member.key == "Plain") {
    auto text = read_string(member.value);
    if (!text) {
      JsonError error = text.take_error();
      return std::move(prefix_path_key(error, "Plain"));
    }
    return Lyrics(PlainLyrics{std::move(*text)});
  }
  return unknown_variant_error(member.key, kVariants, member.key_end);
}

} // namespace pivra
