#pragma once
// The notes' commands for the pages (notes_list, notes_save, notes_pin,
// notes_delete) and their set-up step, which loads the notes and sends
// "notes" to every window after each change.

#include <string_view>

#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kNotesEvent = "notes";
inline constexpr std::string_view kNotesSetupStep = "notes";

void register_notes_commands(CommandTable& table);

Status start_notes(const AppHandle& app, const ShellRecords& records);

} // namespace pivra
