#pragma once
// The application's one shared state, made at start-up before the shell. It
// is the frame's records and every feature's records in one object; the
// shell keeps it as managed state for the life of the process, where the
// frame finds its own part (ShellRecords) and each feature its own.

#include <filesystem>
#include <memory>

#include "app/clipboard/clipboard_records.h"
#include "app/focus/focus_records.h"
#include "app/phone/phone_records.h"
#include "app/providers/provider_records.h"
#include "app/shelf/shelf_records.h"
#include "app/shell/managed_states.h"
#include "app/shell/shell_records.h"
#include "app/updates/update_records.h"

namespace pivra {

struct AppState : ShellRecords,
                  ClipboardRecords,
                  ShelfRecords,
                  PhoneRecords,
                  FocusRecords,
                  UpdateRecords,
                  ProviderRecords {
  explicit AppState(ShellRecords shell) : ShellRecords(std::move(shell)) {}
};

// Removes what saves interrupted by a kill left in the data folder and its
// usage folder (remove_stale_temporaries). Only at start, before any save.
void remove_stale_data_temporaries(const std::filesystem::path& data_dir);

// Loads the stored state in its fixed order, after removing stale temporary
// files, and ties the features' records to each other. Never fails: missing
// or damaged files give empty or default records (and keep a copy of what
// they could not read, see load_stored_json).
std::shared_ptr<AppState> load_startup_records(const std::filesystem::path& data_dir);

// Puts every part of `state` in the table, each under its own type.
void manage_app_state(ManagedStates& states, const std::shared_ptr<AppState>& state);

} // namespace pivra
