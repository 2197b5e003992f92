/*
 * Connects the memo recorder to the pages, to the buttons on its card and to the program's exit.
 * start_memos builds the MemoState and hands it to the app's states, where the command handlers
 * look it up and answer with a refusal if that fails. Button presses take another way in: a
 * detached thread reads them from the activity store's broadcast. Both ways end in the same
 * MemoState.
 */
#include "app/memos/memo_commands.h"

#include <variant>

#include <fmt/format.h>

#include "app/memos/memo_cards.h"
#include "app/memos/pulse_memo_capture.h"
#include "app/shelf/shelf_records.h"
#include "app/shell/emit.h"
#include "core/base/named_thread.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

CommandResult memo_state(CommandCall& call) {
  auto memos = call.state<MemoState>();
  if (call.failed()) return call.refusal();
  return reply_json_text(memo_status_to_json(memos->status()));
}

// When this stops a memo, the reply can still say it is recording: the status turns idle later, on
// the recorder's thread.
CommandResult memo_toggle(CommandCall& call) {
  auto memos = call.state<MemoState>();
  if (call.failed()) return call.refusal();
  return reply_json_text(memo_status_to_json(memos->toggle()));
}

// Where the memos are kept, for the settings page to name the real folder.
CommandResult memo_folder(CommandCall& call) {
  auto memos = call.state<MemoState>();
  if (call.failed()) return call.refusal();
  // A POSIX path may hold bytes that are not UTF-8, so it is sanitized before it goes into the
  // reply.
  return reply_value(sanitize_utf8(memos->folder().string()));
}

// Replies as soon as the stop is asked for, before the file is complete.
CommandResult memo_stop(CommandCall& call) {
  auto memos = call.state<MemoState>();
  if (call.failed()) return call.refusal();
  memos->stop();
  return reply_null();
}

// Presses on the memo card, for the life of the process.
void run_memo_actions(MemoState& memos, BroadcastReceiver<ServerEvent>& events) {
  for (;;) {
    Received<ServerEvent> received = events.recv();
    if (std::holds_alternative<Closed>(received)) return;
    const auto* event = std::get_if<ServerEvent>(&received);
    const auto* press = event ? std::get_if<ActionInvoked>(event) : nullptr;
    // The action ids are plain words such as "stop" that another card could use too, so the
    // activity id is compared first.
    if (press && press->activity_id == kMemoCardId) memos.on_action(press->action_id);
  }
}

} // namespace

void register_memo_commands(CommandTable& table) {
  table.add("memo_state", CommandKind::sync, memo_state);
  // Starting waits for the previous recorder's thread and writes the card.
  table.add_queued("memo_toggle", "memos", memo_toggle);
  table.add("memo_stop", CommandKind::sync, memo_stop);
  table.add("memo_folder", CommandKind::sync, memo_folder);
}

Status start_memos(const AppHandle& app, const ShellRecords& records) {
  auto state = app->states().get<ShelfRecords>();
  // The app's states own the MemoState, which owns these hooks. A strong handle here would close a
  // circle and keep the app alive.
  std::weak_ptr<App> weak = app;
  MemoHooks hooks;
  hooks.emit = [weak](const MemoStatus& status) {
    if (AppHandle held = weak.lock()) emit_all(*held, kMemoEvent, memo_status_to_json(status));
  };
  hooks.open_capture = make_pulse_memo_capture;
  hooks.reveal_file = [weak](const std::filesystem::path& path) -> Status {
    AppHandle held = weak.lock();
    // With the app gone this counts as success, so the caller reports no error.
    return held ? held->opener().reveal(path) : Status{};
  };
  hooks.open_folder = [weak](const std::filesystem::path& folder) -> Status {
    AppHandle held = weak.lock();
    return held ? held->opener().open(folder.string()) : Status{};
  };
  auto memos = std::make_shared<MemoState>(records.settings, records.activities, state ? state->shelf : nullptr,
                                           records.data_dir / "memos", std::move(hooks));
  // Managed before the action thread starts, so the commands find the state even if that thread
  // fails.
  app->states().manage(memos);
  Status actions = start_memo_actions(memos, *records.activities);
  if (!actions) return Error{fmt::format("{}: {}", kMemoActionsFailed, actions.error().message)};
  return {};
}

Status start_memo_actions(std::shared_ptr<MemoState> memos, ActivityStore& activities) {
  // Subscribed here rather than on the new thread, so a press made before that thread runs is not
  // missed.
  auto events = std::make_shared<BroadcastReceiver<ServerEvent>>(activities.subscribe());
  return start_detached_thread("pivra-memo-actions", [memos, events] { run_memo_actions(*memos, *events); });
}

void stop_memo_recorder(App& app) {
  if (auto memos = app.states().get<MemoState>()) memos->stop_for_exit();
}

void register_memo_window_hooks(WindowEventHooks& hooks) { hooks.exiting.push_back(stop_memo_recorder); }

} // namespace pivra
