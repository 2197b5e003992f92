/*
 * Holds the notes in a SavedRecord and makes each change inside record_.change. The callback edits
 * the data and answers true for a change, false for nothing to do, or an error that refuses it.
 * Replies are gathered in the callback but returned after the change has gone through. load_notes
 * builds the state from the file, with the notes normalised first.
 */
#include "app/notes/notes_state.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/base/clock.h"
#include "core/base/os_error.h"
#include "core/json/stored_json.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

Result<std::array<std::uint8_t, 4>> system_random() {
  std::array<std::uint8_t, 4> bytes{};
  for (;;) {
    ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
    // A call that was interrupted or returned fewer than four bytes is repeated from the start;
    // other errors end the loop.
    if (got == static_cast<ssize_t>(bytes.size())) return bytes;
    if (got < 0 && errno != EINTR) return Error{fmt::format("could not make a note id: {}", os_error_text(errno))};
  }
}

std::vector<Note>::iterator find_note(std::vector<Note>& notes, std::string_view id) {
  return std::find_if(notes.begin(), notes.end(), [id](const Note& note) { return note.id == id; });
}

} // namespace

NoteIdSources system_note_id_sources() { return {now_ms, system_random}; }

NotesState::NotesState(std::filesystem::path path, NotesData data, NoteIdSources sources)
    : sources_(std::move(sources)), record_(std::move(path), std::move(data), notes_file_text, "notes") {}

void NotesState::set_hook(Hook hook) {
  // Guards the test and the setting of hook_set_ together, so two callers can't both install a
  // hook.
  std::lock_guard lock(hook_lock_);
  if (hook_set_) return;
  hook_set_ = true;
  record_.set_hook(std::move(hook));
}

NotesData NotesState::list() const { return record_.get(); }

Result<std::string> NotesState::new_id(const NotesData& data, std::uint64_t now,
                                       const std::optional<std::string>& not_this) const {
  for (;;) {
    Result<std::array<std::uint8_t, 4>> random = sources_.random();
    if (!random) return random.take_error();
    // The time in hex, then two digits for each random byte with leading zeros kept: 0x18f00000000
    // with a0 b0 c0 d0 gives "n18f00000000a0b0c0d0".
    std::string id = fmt::format("n{:x}{:02x}{:02x}{:02x}{:02x}", now, (*random)[0], (*random)[1], (*random)[2],
                                 (*random)[3]);
    const bool taken = std::any_of(data.notes.begin(), data.notes.end(), [&](const Note& n) { return n.id == id; });
    // `not_this` is the id the caller asked for and that no note has any more; a new note must not
    // bring it back. With no such id the comparison is true for whatever was made.
    if (!taken && id != not_this) return id;
  }
}

Result<std::optional<Note>> NotesState::save(const std::optional<std::string>& id, std::string_view text) {
  const std::uint64_t now = sources_.now_ms();
  std::string clamped = clamp_note_text(text);
  // Judged on the cut text, since that is what would be stored.
  const bool blank = is_blank(clamped);
  std::optional<Note> reply;
  Status changed = record_.change([&](NotesData& data) -> Result<bool> {
    auto found = id ? find_note(data.notes, *id) : data.notes.end();
    if (found != data.notes.end()) {
      if (blank) {
        data.notes.erase(found);
        if (data.pinned == id) data.pinned.reset();
        return true;
      }
      // Compared after cutting, so sending 20,001 characters again whose first 20,000 are already
      // stored counts as unchanged. The note keeps its time and place.
      if (found->text == clamped) {
        reply = *found;
        return false;
      }
      // Copied out before the erase, which makes `found` invalid. The note returns at the front
      // because the list is kept newest first.
      Note edited{found->id, std::move(clamped), now};
      data.notes.erase(found);
      data.notes.insert(data.notes.begin(), edited);
      reply = std::move(edited);
      return true;
    }
    if (blank) return false;
    // Reached just for new notes with text, so edits and blank texts still work when the list is
    // full.
    if (data.notes.size() >= kNotesLimit) return Error{fmt::format(fmt::runtime(kNotesLimitText), kNotesLimit)};
    Result<std::string> made = new_id(data, now, id);
    if (!made) return made.take_error();
    Note created{std::move(*made), std::move(clamped), now};
    data.notes.insert(data.notes.begin(), created);
    reply = std::move(created);
    return true;
  });
  // `reply` may already be filled when saving fails, so the error has to be returned first.
  if (!changed) return changed.take_error();
  return reply;
}

Status NotesState::pin(const std::optional<std::string>& id) {
  return record_.change([&](NotesData& data) -> Result<bool> {
    if (!id) {
      if (!data.pinned) return false;
      data.pinned.reset();
      return true;
    }
    // Refusing unknown ids here, and clearing the pin wherever its note is deleted, keeps the pin
    // on a note that exists.
    if (find_note(data.notes, *id) == data.notes.end()) return Error{std::string(kNoteDeleted)};
    if (data.pinned == id) return false;
    data.pinned = id;
    return true;
  });
}

Status NotesState::remove(std::string_view id) {
  return record_.change([&](NotesData& data) -> Result<bool> {
    // An id that no note has counts as success with nothing to save.
    if (std::erase_if(data.notes, [id](const Note& note) { return note.id == id; }) == 0) return false;
    if (data.pinned == id) data.pinned.reset();
    return true;
  });
}

std::shared_ptr<NotesState> load_notes(const std::filesystem::path& data_dir, NoteIdSources sources) {
  const std::filesystem::path path = data_dir / "notes.json";
  // Invalid UTF-8 is refused by the reader like any other damage, so the
  // user's notes are copied aside before the next save replaces them.
  std::optional<NotesData> read = load_stored_json<NotesData>(path, kNotesFileLimit, false, "notes", read_notes_data);
  NotesData data = read ? normalise_notes(std::move(*read)) : NotesData{};
  return std::make_shared<NotesState>(path, std::move(data), std::move(sources));
}

} // namespace pivra
