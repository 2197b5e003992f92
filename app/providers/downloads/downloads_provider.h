#pragma once
// The thread "pivra-downloads": a card for every partial download in the
// Downloads folder ("Downloading · 1.2 MB", its size refreshed as it
// grows), replaced by a 12 s card with Open and Show in folder once the
// finished file is found, or removed when none is (a cancelled download).
// The folder is listed when it changes, at most once a second, and once a
// second while downloads are in progress (their growth raises no change of
// the folder); otherwise every 30 s at most, as a safety net. Turning the
// feature off removes every download card in one batch and forgets them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/providers/downloads/downloads_folder.h"
#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::string_view kDownloadsSource = "pivra.downloads";
inline constexpr std::uint64_t kFinishedMaxAgeMs = 5000;
inline constexpr std::chrono::seconds kDownloadsListingGap{1};
inline constexpr std::chrono::seconds kDownloadsSafetyListing{30};
inline constexpr std::string_view kDownloadOpenFailed = "[pivra] could not open download: {}";

// The provider's state and rules, apart from its thread and its waits.
class DownloadsKeeper {
 public:
  DownloadsKeeper(ActivityStore& store, DownloadsFolder& folder, std::weak_ptr<App> app)
      : store_(store), folder_(folder), app_(std::move(app)) {}

  // Open ("open") or Show in folder (any other action) on a finished card.
  void press(const ActionInvoked& press);
  // The feature is off: every download card goes in one batch.
  void switch_off();
  // One listing: new and grown downloads, finished and cancelled ones.
  void scan();

  bool pending() const { return !pending_.empty(); }

 private:
  struct PendingDownload {
    std::string id;
    std::uint64_t started_at = 0;
    std::uint64_t last_size = UINT64_MAX;
  };

  void finish(const std::string& name, const PendingDownload& download);
  std::optional<std::string> finished_file(const std::string& partial_name);

  ActivityStore& store_;
  DownloadsFolder& folder_;
  std::weak_ptr<App> app_;
  std::map<std::string, PendingDownload> pending_;  // by the partial file's name
  std::map<std::string, std::filesystem::path> card_paths_;
  std::uint64_t count_ = 0;
};

// The provider's loop over a real folder: returns when the store's
// broadcast closes.
void run_downloads_loop(const ProviderContext& context, LocalDownloadsFolder& folder);

// The thread body: stops at once without a Downloads folder or a watch on it.
void run_downloads_provider(ProviderContext context);

} // namespace pivra
