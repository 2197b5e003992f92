/*
 * Answers the page's clipboard commands and wires the history to the settings, the watcher thread
 * and the page event. A handler collects its state and arguments first, stops on call.failed(),
 * and turns an error from the store or the clipboard into a failed command.
 * start_clipboard_history sets the store's hook before it starts the watcher, so texts the watcher
 * records are announced to the pages from the first one on.
 */
#include "app/clipboard/clipboard_commands.h"

#include "app/clipboard/clipboard_records.h"
#include "app/clipboard/clipboard_save_card.h"
#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/clipboard_watcher.h"
#include "app/shell/emit.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

CommandResult get_clipboard(CommandCall& call) {
  auto shell = call.state<ShellRecords>();
  auto state = call.state<ClipboardRecords>();
  if (call.failed()) return call.refusal();
  // The switch is checked here as well as in the watcher, since the store may still hold items
  // until the watcher's next pass erases them.
  if (!snapshot_settings(shell->settings).features.clipboard) return reply_json_text(clip_list_to_json({}));
  return reply_json_text(clip_list_to_json(state->clipboard_history->list()));
}

CommandResult clipboard_clear(CommandCall& call) {
  auto state = call.state<ClipboardRecords>();
  if (call.failed()) return call.refusal();
  Status done = state->clipboard_history->clear_unpinned();
  if (!done) return command_failed(done.error().message);
  return reply_null();
}

CommandResult clipboard_delete(CommandCall& call) {
  auto state = call.state<ClipboardRecords>();
  const std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  Status done = state->clipboard_history->remove(id);
  if (!done) return command_failed(done.error().message);
  return reply_null();
}

CommandResult clipboard_pin(CommandCall& call) {
  auto state = call.state<ClipboardRecords>();
  const std::string id = call.text("id");
  const bool pinned = call.boolean("pinned");
  if (call.failed()) return call.refusal();
  Status done = state->clipboard_history->pin(id, pinned);
  if (!done) return command_failed(done.error().message);
  return reply_null();
}

// Off the windowing thread: putting text on the clipboard waits for the X server.
CommandResult clipboard_copy(CommandCall& call) {
  auto state = call.state<ClipboardRecords>();
  const std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  // The text is looked up before the clipboard is checked, so an item that is gone is reported as
  // gone even where there is no clipboard.
  const auto text = state->clipboard_history->text_of(id);
  if (!text) return command_failed(std::string(kClipItemGone));
  if (!state->clipboard) return command_failed(std::string(kNoClipboard));
  Status done = set_clipboard_text(*state->clipboard, *text);
  if (!done) return command_failed(done.error().message);
  return reply_null();
}

// Stops the watcher when the application's states go.
struct ClipboardWatcherSlot {
  std::shared_ptr<ClipboardWatcherThread> thread;
};

} // namespace

void register_clipboard_commands(CommandTable& table) {
  table.add("get_clipboard", CommandKind::sync, get_clipboard);
  table.add_queued("clipboard_clear", "clipboard history", clipboard_clear);
  table.add_queued("clipboard_delete", "clipboard history", clipboard_delete);
  table.add_queued("clipboard_pin", "clipboard history", clipboard_pin);
  table.add_queued("clipboard_copy", "clipboard history", clipboard_copy);
}

Status start_clipboard_history(const AppHandle& app, const ShellRecords& records) {
  auto state = app->states().get<ClipboardRecords>();
  // Having no clipboard is not an error: saved items can still be listed, pinned and deleted, but
  // nothing new is recorded and no change event is sent.
  if (!state || !state->clipboard) return {};
  // The app owns the states, which own the store and its hook; a strong handle in the hook would
  // keep the app alive in a circle.
  std::weak_ptr<App> weak = app;
  state->clipboard_history->set_hook([weak](const ClipList& list) {
    if (AppHandle held = weak.lock()) emit_all(*held, kClipboardEvent, clip_list_to_json(list));
  });
  SettingsStore settings = records.settings;
  auto started = ClipboardWatcherThread::start(ClipboardWatch{
      [settings] { return snapshot_settings(settings).features.clipboard; }, state->clipboard_history,
      state->clipboard, [] { return now_ms(); },
      [activities = records.activities](const std::optional<std::string>& trouble) {
        show_clipboard_save_trouble(*activities, trouble);
      }});
  if (!started) return started.take_error();
  // Storing settings pokes the watcher, so switching the feature off leads to the erasing pass.
  // The poker must be taken here, before the next line moves the thread out of `started`.
  on_settings_stored(settings, (*started)->poker());
  app->states().manage(std::make_shared<ClipboardWatcherSlot>(ClipboardWatcherSlot{std::move(*started)}));
  return {};
}

void hand_clipboard_to_manager(App& app) {
  auto state = app.states().get<ClipboardRecords>();
  if (state && state->clipboard) state->clipboard->hand_over_to_manager();
}

void register_clipboard_window_hooks(WindowEventHooks& hooks) { hooks.exiting.push_back(hand_clipboard_to_manager); }

} // namespace pivra
