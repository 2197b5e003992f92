#pragma once
// One look at the update service: is there a newer release with an
// installer? The answer becomes the known update the download works from,
// the reply to the settings page, and (for the automatic checks of the
// "pivra-updates" thread) the update card. Every check also deletes
// installers of versions that are not newer from the updates folder.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/updates/update_state.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kLatestReleasePath = "/v1/pivra/latest";
inline constexpr std::size_t kReleaseReplyLimit = 1024 * 1024;
inline constexpr std::chrono::seconds kFirstCheckDelay{120};
inline constexpr std::chrono::seconds kCheckInterval{43200};
inline constexpr std::string_view kUpToDate = "Pivra is up to date.";
inline constexpr std::string_view kNoUpdateAddress =
    "This copy of Pivra has no update address, so it does not check for updates.";
inline constexpr std::string_view kCheckFailed = "Could not check for updates: {}.";
inline constexpr std::string_view kReleaseFormWrong = "the update information is not in the expected form";

// The release a reply of the service describes; an error when the reply is
// not JSON or lacks a text "tag_name" or an array "assets".
Result<UpdateInfo> read_release(std::string_view body);

// Deletes "Pivra-Setup-<version>.exe" and "...exe.part" files whose version
// is not newer than the running one; other files stay. Errors are ignored.
void clean_updates_folder(const std::filesystem::path& folder);

// Blocking (network and disk); never fails: a failure is the message.
// Without a service address nothing is asked: kNoUpdateAddress.
UpdateCheck check_for_update(UpdateState& state, bool automatic);

// The "pivra-updates" thread: a first check after two minutes, then one
// every twelve hours after the previous one ended. Never returns.
[[noreturn]] void run_update_checks(std::shared_ptr<UpdateState> state);

} // namespace pivra
