#pragma once
// The memo commands for the pages (memo_state, memo_toggle, memo_stop,
// memo_folder), the set-up step that makes the recorder's state with the
// thread "pivra-memo-actions" for the card's buttons, and the stop at exit,
// which waits until a memo in progress is saved.

#include <string_view>

#include "app/memos/memo_state.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "app/shell/window_events.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kMemoSetupStep = "memos";
inline constexpr std::string_view kMemoActionsFailed = "failed to start memo actions";

void register_memo_commands(CommandTable& table);

// The thread "pivra-memo-actions": presses on the memo card, until the
// store's broadcast closes.
Status start_memo_actions(std::shared_ptr<MemoState> memos, ActivityStore& activities);

Status start_memos(const AppHandle& app, const ShellRecords& records);

// At exit a memo in progress is completed.
void stop_memo_recorder(App& app);
void register_memo_window_hooks(WindowEventHooks& hooks);

} // namespace pivra
