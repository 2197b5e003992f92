#pragma once
// Downloading the known update's installer into the updates folder, one
// download at a time, with the progress and failure cards; a finished
// installer goes to the launch hook.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/updates/update_state.h"

namespace pivra {

inline constexpr std::uint64_t kMaxInstallerBytes = 209715200;  // 200 MiB
inline constexpr double kProgressStep = 0.02;
inline constexpr std::string_view kUpdateFileWrong = "the update file looks wrong";
inline constexpr std::string_view kDownloadIncomplete = "the download was incomplete ({} of {} bytes)";
// The partial file is "<asset>.<16 random hex digits>.part" in the updates
// folder, made new for every download and removed when it fails.
inline constexpr std::string_view kPartialSuffix = ".part";

// Starts a download of the known update on a thread of its own, unless
// there is no known update with an installer. A download that runs is ended
// (its partial file removed, no card of its own) and replaced: "Try again"
// or Update pressed again starts afresh.
void start_update_download(const std::shared_ptr<UpdateState>& state);

// The download itself, on the calling thread: progress card, checks, the
// bytes through a partial file of its own, the size check, the rename, then
// the launch hook; on failure the failure card. Reading stops one byte past
// the announced size, an answer announcing another size is refused before
// its body, and a server that sends nothing for the stall limit, or averages
// under the speed floor, ends it. Clears `downloading` when it ends. `run`
// is the number start_update_download gave it (none: it takes the next one
// itself); once another download has started it ends quietly.
void run_update_download(const std::string& version, const UpdateAsset& asset, UpdateState& state,
                         std::optional<std::uint64_t> run = std::nullopt);

// Removes the partial files that earlier runs left in the updates folder
// (a download cut short by a crash); only while no download runs.
void remove_stale_update_partials(const std::filesystem::path& updates_folder);

} // namespace pivra
