/*
 * Turns notes into JSON and back, and brings loaded data within the limits. Reading goes through
 * read_notes_data, which leaves out bad notes and reports them, and does not check that ids are
 * unique or that the pin exists; normalise_notes settles that afterwards. Writing has two forms
 * with the same keys: compact for the pages and indented for the file.
 */
#include "app/notes/notes_data.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "app/settings/json_text.h"
#include "core/json/json_writer.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

JsonResult<Note> read_note(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"id", "text", "updated"};
  JsonObjectReader r(value, "struct Note", keys, UnknownKeys::skip);
  Note note;
  // The fallback values just let reading go on to the next key; finish() decides whether a note or
  // an error comes out.
  note.id = r.get("id", Need::required, read_string).value_or("");
  note.text = r.get("text", Need::required, read_string).value_or("");
  note.updated = r.get("updated", Need::required, read_u64).value_or(0);
  return r.finish(std::move(note));
}

JsonResult<NotesData> read_notes_value(const JsonValue& value, std::vector<JsonError>& skipped) {
  static constexpr std::string_view keys[] = {"notes", "pinned"};
  JsonObjectReader r(value, "struct NotesData", keys, UnknownKeys::skip);
  NotesData data;
  // A note that fails to read puts its error into `skipped` and the others are kept, so one bad
  // entry does not cost the whole list.
  data.notes = r.get("notes", Need::defaulted, good_items_reader(read_note, skipped)).value_or(std::vector<Note>{});
  data.pinned = r.get("pinned", Need::optional, read_string);
  return r.finish(std::move(data));
}

void write_note(JsonWriter& w, const Note& note) {
  w.begin_object();
  w.key("id");
  w.string(note.id);
  w.key("text");
  w.string(note.text);
  w.key("updated");
  w.unsigned_integer(note.updated);
  w.end_object();
}

} // namespace

std::string note_to_json(const Note& note) {
  JsonWriter w;
  write_note(w, note);
  return w.take();
}

std::string notes_data_to_json(const NotesData& data) {
  JsonWriter w;
  w.begin_object();
  w.key("notes");
  w.begin_array();
  for (const Note& note : data.notes) write_note(w, note);
  w.end_array();
  w.key("pinned");
  if (data.pinned) {
    w.string(*data.pinned);
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

// ordered_json keeps the keys in the order they are added here; nlohmann's plain json type would
// sort them by name.
std::string notes_file_text(const NotesData& data) {
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const Note& note : data.notes) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["id"] = note.id;
    entry["text"] = note.text;
    entry["updated"] = note.updated;
    notes.push_back(std::move(entry));
  }
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["notes"] = std::move(notes);
  value["pinned"] = data.pinned ? nlohmann::ordered_json(*data.pinned) : nlohmann::ordered_json(nullptr);
  return write_json_text(value, JsonLayout::pretty);
}

JsonResult<NotesData> read_notes_data(std::string_view text, std::vector<JsonError>& skipped) {
  return read_json(text, [&skipped](const JsonValue& value) { return read_notes_value(value, skipped); });
}

// The limit counts code points and not bytes: 20,000 emoji of four bytes each, 80,000 bytes in
// all, stay whole.
std::string clamp_note_text(std::string_view text) { return std::string(cut_to_code_points(text, kNoteTextLimit)); }

// The order of the steps matters. Texts are cut before the blank check, because 20,000 spaces and
// an "x" are blank once cut. Sorting comes before the limit so that the oldest notes drop out, and
// the pin is checked last, against the notes that remain.
NotesData normalise_notes(NotesData data) {
  std::set<std::string, std::less<>> seen;
  // insert() reports false for an id seen before, so the first note with an id stays, even if its
  // text is blank and a later step removes it too.
  std::erase_if(data.notes, [&](const Note& note) { return note.id.empty() || !seen.insert(note.id).second; });
  for (Note& note : data.notes) note.text = clamp_note_text(note.text);
  std::erase_if(data.notes, [](const Note& note) { return is_blank(note.text); });
  std::stable_sort(data.notes.begin(), data.notes.end(),
                   [](const Note& a, const Note& b) { return a.updated > b.updated; });
  if (data.notes.size() > kNotesLimit) data.notes.resize(kNotesLimit);
  if (data.pinned && std::none_of(data.notes.begin(), data.notes.end(),
                                  [&](const Note& note) { return note.id == *data.pinned; })) {
    data.pinned.reset();
  }
  return data;
}

} // namespace pivra
