#pragma once
// The clipboard history's commands for the island page (get_clipboard,
// clipboard_clear, clipboard_delete, clipboard_pin, clipboard_copy), its
// set-up step and its part of the exit.

#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "app/shell/window_events.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kClipboardEvent = "clipboard";
inline constexpr std::string_view kNoClipboard = "the clipboard is not available";

void register_clipboard_commands(CommandTable& table);

// Sends "clipboard" to the pages after every change, then starts the
// "pivra-clipboard" thread; a thread that cannot start ends the program.
inline constexpr std::string_view kClipboardSetupStep = "clipboard history";

Status start_clipboard_history(const AppHandle& app, const ShellRecords& records);

// At exit: a clipboard manager, when one runs, keeps what we put on the clipboard.
void hand_clipboard_to_manager(App& app);
void register_clipboard_window_hooks(WindowEventHooks& hooks);

} // namespace pivra
