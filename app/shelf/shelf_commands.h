#pragma once
// The shelf's commands for the island page (get_shelf, shelf_clear,
// shelf_remove, shelf_reveal, shelf_open, shelf_copy, shelf_drag_out) and its
// set-up step. Every command that touches the file system runs off the
// windowing thread, so a stalled mount never freezes the windows.

#include <string_view>

#include "app/clipboard/clipboard.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kShelfEvent = "shelf";
inline constexpr std::string_view kShelfSetupStep = "shelf";

void register_shelf_commands(CommandTable& table);

// Puts the file on the clipboard as a copied file (text/uri-list and the
// file managers' copied-files form), so that a paste copies it.
Status shelf_copy_file(Clipboard& clipboard, const ShelfStore& shelf, std::string_view id);

// Sends "shelf" to the pages after every change and connects the island's
// drop target.
Status start_shelf(const AppHandle& app, const ShellRecords& records);

} // namespace pivra
