#pragma once
// The notes record: up to fifty short plain-text notes, newest change first,
// one of which may be pinned. The same record is the content of notes.json
// (pretty-printed) and, compact, the pages' reply and event payload.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_reader.h"

namespace pivra {

inline constexpr std::size_t kNotesLimit = 50;
inline constexpr std::size_t kNoteTextLimit = 20'000;  // characters
// Far above what 60 notes of 20,000 characters take, even escaped.
inline constexpr std::size_t kNotesFileLimit = 64u * 1024u * 1024u;

struct Note {
  std::string id;
  std::string text;
  std::uint64_t updated = 0;

  bool operator==(const Note&) const = default;
};

struct NotesData {
  std::vector<Note> notes;
  std::optional<std::string> pinned;

  bool operator==(const NotesData&) const = default;
};

std::string note_to_json(const Note& note);
// Compact, as the pages get it.
std::string notes_data_to_json(const NotesData& data);
// As notes.json holds it: two-space indentation, no final line break.
std::string notes_file_text(const NotesData& data);

// A missing "notes" is an empty list and a missing "pinned" none; each note
// needs id, text and updated (an unsigned integer): one that does not read
// is left out, its error added to `skipped`. Other keys are skipped.
JsonResult<NotesData> read_notes_data(std::string_view text, std::vector<JsonError>& skipped);

// The text itself, or its first 20,000 characters.
std::string clamp_note_text(std::string_view text);

// What a loaded record keeps: no empty or repeated ids (the first stays),
// texts clamped, no blank texts, newest `updated` first (ties keep their
// order), at most 50 notes, and a pin only on a note that is still there.
NotesData normalise_notes(NotesData data);

} // namespace pivra
