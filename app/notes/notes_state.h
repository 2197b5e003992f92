#pragma once
// The notes kept by pivra_app for the island and tray pages: loaded once at
// set-up from notes.json, changed by the pages' commands, saved at once
// after every change (a change that cannot be saved is refused, SavedRecord)
// and announced through the change hook.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/notes/notes_data.h"
#include "core/base/result.h"
#include "core/base/saved_record.h"

namespace pivra {

inline constexpr std::string_view kNotesLimitText = "You have {} notes. Delete one first.";
inline constexpr std::string_view kNoteDeleted = "that note was deleted";

// Where a new note's id comes from: the time and four random bytes.
struct NoteIdSources {
  std::function<std::uint64_t()> now_ms;
  // Four bytes from the system's random source; an error when it fails.
  std::function<Result<std::array<std::uint8_t, 4>>()> random;
};
NoteIdSources system_note_id_sources();

class NotesState {
 public:
  using Hook = std::function<void(const NotesData&)>;

  NotesState(std::filesystem::path path, NotesData data, NoteIdSources sources = system_note_id_sources());

  // The hook can be set once; later calls are ignored.
  void set_hook(Hook hook);
  const std::filesystem::path& path() const { return record_.path(); }
  NotesData list() const;

  // Writes `text` into the note `id`, or into a new note when there is no
  // id or no note has it any more. A blank text deletes the note (or makes
  // none); the unchanged text changes nothing. The reply is the note as
  // saved, or nothing when no note remains for the text. Every change is
  // refused when it cannot be saved.
  Result<std::optional<Note>> save(const std::optional<std::string>& id, std::string_view text);
  // Pins the note `id`, or unpins with nothing.
  Status pin(const std::optional<std::string>& id);
  Status remove(std::string_view id);

 private:
  Result<std::string> new_id(const NotesData& data, std::uint64_t now, const std::optional<std::string>& not_this) const;

  NoteIdSources sources_;
  SavedRecord<NotesData> record_;
  std::mutex hook_lock_;
  bool hook_set_ = false;
};

// The notes of `data_dir`; a note that does not read is left out. A missing
// or unreadable file (a link is followed only to the user's regular file), or one that is
// not a notes record (invalid UTF-8 included), gives no notes. A file not read
// whole is first kept as notes.json.bak. What is loaded is normalised but not
// written back.
std::shared_ptr<NotesState> load_notes(const std::filesystem::path& data_dir,
                                       NoteIdSources sources = system_note_id_sources());

} // namespace pivra
