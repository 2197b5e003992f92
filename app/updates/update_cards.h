#pragma once
// The island card "pivra.update" in its three forms: a release is available,
// the download is under way, the download failed.

#include <string>
#include <string_view>

#include "app/store/activity_store.h"
#include "app/updates/update_state.h"

namespace pivra {

inline constexpr std::string_view kUpdateCardId = "pivra.update";
inline constexpr std::string_view kUpdateActionId = "update";
inline constexpr std::string_view kUpdateRejectedLine = "[pivra] update activity rejected: {}";

// "Pivra <version> is available", the first non-blank line of the notes
// (cut to 80 characters) or "You have <running version>", Update and Later.
ActivityInput update_available_card(const UpdateInfo& release);
// "Downloading Pivra <version>" at `fraction` (0 to 1), "<percent>%".
ActivityInput update_progress_card(std::string_view version, double fraction);
// "The update could not be downloaded", the failure cut to 100 characters,
// Try again and Later.
ActivityInput update_failure_card(std::string_view failure);

// Puts a card as the application's own; a refusal is written to standard
// error and otherwise ignored.
void upsert_update_activity(ActivityStore& store, const ActivityInput& card);

} // namespace pivra
