#pragma once
// The voice-memo tool: one recording at a time on the thread "pivra-memo",
// started and stopped by the memo commands, the card's buttons and the exit
// of the program. The recorder announces its state to the pages, keeps the
// card, and when it ends saves, shelves and thins out the memos folder.
//
//   auto memos = std::make_shared<MemoState>(settings, activities, shelf, data_dir / "memos", hooks);
//   memos->toggle();  // starts; the next toggle stops and saves

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/memos/memo_capture.h"
#include "app/memos/memo_recorder.h"
#include "app/memos/memo_status.h"
#include "app/settings/settings_store.h"
#include "app/shelf/shelf_store.h"
#include "app/store/activity_store.h"
#include "core/base/clock.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kMemoStatusEvery{90};
inline constexpr std::uint64_t kShortestMemoMs = 300;
inline constexpr std::string_view kMemoRejected = "[pivra] memo activity rejected: {}";
inline constexpr std::string_view kMemoNotShown = "[pivra] could not show the memo: {}";
inline constexpr std::string_view kMemoRecorderFailed = "failed to start the memo recorder";

struct MemoHooks {
  // Sends "memo" to the pages.
  std::function<void(const MemoStatus&)> emit = [](const MemoStatus&) {};
  // The microphone, made on the recorder's thread.
  std::function<std::unique_ptr<MemoCapture>()> open_capture;
  // Shows a file selected in its folder; opens a folder.
  std::function<Status(const std::filesystem::path&)> reveal_file;
  std::function<Status(const std::filesystem::path&)> open_folder;
  std::function<std::uint64_t()> wall_ms = now_ms;
  std::function<std::uint64_t()> steady_ms;  // defaults to the monotonic clock
};

class MemoState : public std::enable_shared_from_this<MemoState> {
 public:
  MemoState(SettingsStore settings, std::shared_ptr<ActivityStore> activities, std::shared_ptr<ShelfStore> shelf,
            std::filesystem::path folder, MemoHooks hooks);
  ~MemoState();
  MemoState(const MemoState&) = delete;
  MemoState& operator=(const MemoState&) = delete;

  MemoStatus status() const;
  // Starts a recording, or asks the running one to stop; the status after it.
  MemoStatus toggle();
  // Asks a running recording to stop and returns at once.
  void stop();
  // Stops a running recording and waits until its memo is complete.
  void stop_recorder();
  // At exit: stop_recorder, and no recording starts after it.
  void stop_for_exit();
  // Waits until the recorder, if one ran, has finished its memo.
  void wait_for_recorder();
  // Whether a stop was asked for since the last recording started.
  bool stopping() const { return stop_.load(); }
  // A press on the memo card.
  void on_action(std::string_view action);

  const std::filesystem::path& folder() const { return folder_; }
  std::optional<std::filesystem::path> last_memo() const;

 private:
  struct Recorder {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void set_status(const MemoStatus& status);
  void record(std::uint64_t started_at, std::uint64_t max_ms);
  void report_progress(std::uint64_t started_at, std::uint64_t max_ms, float level);
  void finish(const RecordedMemo& memo);
  void upsert_card(const ActivityInput& card);
  void reveal_last_memo();

  SettingsStore settings_;
  std::shared_ptr<ActivityStore> activities_;
  std::shared_ptr<ShelfStore> shelf_;
  std::filesystem::path folder_;
  MemoHooks hooks_;

  std::atomic<bool> stop_{false};
  mutable std::mutex status_lock_;
  MemoStatus status_;
  std::mutex slot_lock_;
  std::optional<Recorder> slot_;
  bool closed_ = false;  // under slot_lock_: the program is ending
  mutable std::mutex last_lock_;
  std::optional<std::filesystem::path> last_memo_;
  // Only the recorder's thread touches it.
  std::optional<std::uint64_t> last_report_;
};

} // namespace pivra
