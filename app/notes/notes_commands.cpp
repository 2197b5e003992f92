/*
 * Connects the pages' commands to the shared NotesState. Each handler fetches the state and its
 * arguments, returns the refusal if any of that failed, and then turns the state's result into a
 * reply. start_notes loads that state and hands it to the application, so it has to run before the
 * commands can succeed.
 */
#include "app/notes/notes_commands.h"

#include "app/notes/notes_state.h"
#include "app/shell/emit.h"

namespace pivra {
namespace {

CommandResult notes_list(CommandCall& call) {
  auto notes = call.state<NotesState>();
  // Has to come before `notes` is used, since the check also covers a state that could not be
  // fetched.
  if (call.failed()) return call.refusal();
  return reply_json_text(notes_data_to_json(notes->list()));
}

CommandResult notes_save(CommandCall& call) {
  auto notes = call.state<NotesState>();
  const std::optional<std::string> id = call.optional_text("id");
  const std::string text = call.text("text");
  if (call.failed()) return call.refusal();
  Result<std::optional<Note>> saved = notes->save(id, text);
  if (!saved) return command_failed(saved.error().message);
  // A save can succeed without a note, when the text was blank; the page then gets null.
  return *saved ? reply_json_text(note_to_json(**saved)) : reply_null();
}

CommandResult notes_pin(CommandCall& call) {
  auto notes = call.state<NotesState>();
  const std::optional<std::string> id = call.optional_text("id");
  if (call.failed()) return call.refusal();
  Status pinned = notes->pin(id);
  if (!pinned) return command_failed(pinned.error().message);
  return reply_null();
}

CommandResult notes_delete(CommandCall& call) {
  auto notes = call.state<NotesState>();
  const std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  Status removed = notes->remove(id);
  if (!removed) return command_failed(removed.error().message);
  return reply_null();
}

} // namespace

void register_notes_commands(CommandTable& table) {
  // The changes write notes.json, so none of them runs on the windowing thread.
  table.add("notes_list", CommandKind::sync, notes_list);
  table.add_queued("notes_save", "notes", notes_save);
  table.add_queued("notes_pin", "notes", notes_pin);
  table.add_queued("notes_delete", "notes", notes_delete);
}

Status start_notes(const AppHandle& app, const ShellRecords& records) {
  std::shared_ptr<NotesState> notes = load_notes(records.data_dir);
  // The application owns the state and the state owns the hook, so a strong pointer in the hook
  // would keep both alive for good. Once the application is gone, the hook does nothing.
  std::weak_ptr<App> weak = app;
  notes->set_hook([weak](const NotesData& data) {
    if (AppHandle held = weak.lock()) emit_all(*held, kNotesEvent, notes_data_to_json(data));
  });
  app->states().manage(std::move(notes));
  return {};
}

} // namespace pivra
