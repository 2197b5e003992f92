#include "app/notes/notes_state.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "core/base/atomic_file.h"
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
    : path_(std::move(path)), sources_(std::move(sources)), data_(std::move(data)) {}

void NotesState::set_hook(Hook hook) {
  std::lock_guard lock(hook_lock_);
  if (hook_set_) return;
  hook_set_ = true;
  hook_ = std::move(hook);
}

NotesData NotesState::list() const {
  std::lock_guard lock(data_lock_);
  return data_;
}

Result<std::string> NotesState::new_id(std::uint64_t now, const std::optional<std::string>& not_this) const {
  for (;;) {
    Result<std::array<std::uint8_t, 4>> random = sources_.random();
    if (!random) return random.take_error();
    std::string id = fmt::format("n{:x}{:02x}{:02x}{:02x}{:02x}", now, (*random)[0], (*random)[1], (*random)[2],
                                 (*random)[3]);
    const bool taken = std::any_of(data_.notes.begin(), data_.notes.end(), [&](const Note& n) { return n.id == id; });
    if (!taken && id != not_this) return id;
  }
}

Result<std::optional<Note>> NotesState::save(const std::optional<std::string>& id, std::string_view text) {
  const std::uint64_t now = sources_.now_ms();
  std::string clamped = clamp_note_text(text);
  const bool blank = is_blank(clamped);
  std::unique_lock lock(data_lock_);
  auto found = id ? find_note(data_.notes, *id) : data_.notes.end();
  if (found != data_.notes.end()) {
    if (blank) {
      data_.notes.erase(found);
      if (data_.pinned == id) data_.pinned.reset();
      write(lock);
      return std::optional<Note>{};
    }
    if (found->text == clamped) return std::optional<Note>{*found};
    Note edited{found->id, std::move(clamped), now};
    data_.notes.erase(found);
    data_.notes.insert(data_.notes.begin(), edited);
    write(lock);
    return std::optional<Note>{std::move(edited)};
  }
  if (blank) return std::optional<Note>{};
  if (data_.notes.size() >= kNotesLimit) return Error{fmt::format(fmt::runtime(kNotesLimitText), kNotesLimit)};
  Result<std::string> made = new_id(now, id);
  if (!made) return made.take_error();
  Note created{std::move(*made), std::move(clamped), now};
  data_.notes.insert(data_.notes.begin(), created);
  write(lock);
  return std::optional<Note>{std::move(created)};
}

Status NotesState::pin(const std::optional<std::string>& id) {
  std::unique_lock lock(data_lock_);
  if (!id) {
    if (!data_.pinned) return {};
    data_.pinned.reset();
  } else {
    if (find_note(data_.notes, *id) == data_.notes.end()) return Error{std::string(kNoteDeleted)};
    if (data_.pinned == id) return {};
    data_.pinned = id;
  }
  write(lock);
  return {};
}

void NotesState::remove(std::string_view id) {
  std::unique_lock lock(data_lock_);
  const std::size_t removed = std::erase_if(data_.notes, [id](const Note& note) { return note.id == id; });
  if (removed == 0) return;
  if (data_.pinned == id) data_.pinned.reset();
  write(lock);
}

void NotesState::write(std::unique_lock<std::mutex>& held) {
  const NotesData copy = data_;
  std::lock_guard save(save_lock_);
  held.unlock();
  Status written;
  std::error_code error;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), error);
  if (error) {
    written = Error{fmt::format("could not create {}: {}", path_.parent_path().string(), os_error_text(error.value()))};
  } else {
    written = write_file_atomic(path_, notes_file_text(copy), false);
  }
  if (!written) {
    std::fputs(fmt::format(fmt::runtime(std::string(kNotesSaveFailed) + "\n"), written.error().message).c_str(), stderr);
  }
  std::lock_guard hook(hook_lock_);
  if (hook_) hook_(copy);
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
