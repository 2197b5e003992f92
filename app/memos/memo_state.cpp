/*
 * Runs at most one memo recorder at a time and keeps the pages, the card and the shelf in step
 * with it. toggle starts a thread that holds the state alive, records through record_memo and ends
 * in finish, which settles the file and the card. Other threads talk to the recorder through the
 * atomic stop flag. The status, the recorder slot and the last memo's path each have their own
 * lock, and the slot's lock also orders starting against closing for exit.
 */
#include "app/memos/memo_state.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "app/folder_helpers/prune_folder.h"
#include "app/memos/memo_cards.h"
#include "app/shell/fatal_error.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

constexpr std::uint32_t kLongestMinutes = 10;
// A file no longer than its header holds no audio.
constexpr std::uintmax_t kBareHeaderBytes = 45;

std::uint64_t monotonic_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The setting is held to 1 to 10 minutes: 0 gives 60000 ms and 25 gives 600000 ms.
std::uint64_t time_limit_ms(const Settings& settings) {
  return static_cast<std::uint64_t>(std::clamp(settings.memo.max_minutes, 1u, kLongestMinutes)) * 60000u;
}

} // namespace

MemoState::MemoState(SettingsStore settings, std::shared_ptr<ActivityStore> activities,
                     std::shared_ptr<ShelfStore> shelf, std::filesystem::path folder, MemoHooks hooks)
    : settings_(std::move(settings)),
      activities_(std::move(activities)),
      shelf_(std::move(shelf)),
      folder_(std::move(folder)),
      hooks_(std::move(hooks)) {
  if (!hooks_.steady_ms) hooks_.steady_ms = monotonic_ms;
}

MemoState::~MemoState() {
  // The recorder holds the state while it runs, so the last holder may be the
  // recorder's own thread, which cannot wait for itself.
  if (slot_ && slot_->thread.joinable()) {
    // Destroying a std::thread that is still joinable ends the program, so one of the two must
    // happen.
    if (slot_->thread.get_id() == std::this_thread::get_id()) {
      slot_->thread.detach();
    } else {
      slot_->thread.join();
    }
  }
}

MemoStatus MemoState::status() const {
  std::lock_guard lock(status_lock_);
  return status_;
}

void MemoState::set_status(const MemoStatus& status) {
  {
    std::lock_guard lock(status_lock_);
    status_ = status;
  }
  // Called after the lock is released, so a hook may ask for the status without a deadlock.
  hooks_.emit(status);
}

MemoStatus MemoState::toggle() {
  if (status().recording) {
    // Only asks for the stop; the status returned here usually still says recording, until finish
    // clears it.
    stop_.exchange(true);
    return status();
  }
  std::unique_lock slot(slot_lock_);
  // The previous recorder is still closing its memo, or the program ends.
  if (closed_ || (slot_ && !slot_->done->load())) {
    slot.unlock();
    return status();
  }
  // Cleared only once the previous recorder is done, which could otherwise miss its own stop.
  stop_.exchange(false);
  const std::uint64_t max_ms = time_limit_ms(snapshot_settings(settings_));
  const std::uint64_t now = hooks_.wall_ms();
  // The status and card are set before the thread exists, so they cannot overwrite what the
  // recorder reports.
  set_status(MemoStatus{true, now, 0, max_ms});
  upsert_card(memo_recording_card(now, max_ms));
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  try {
    // Needs the state to be owned by a shared_ptr; the copy keeps it alive until the thread is
    // through.
    thread = std::thread([self = shared_from_this(), now, max_ms, done] {
      set_thread_name("pivra-memo");
      self->record(now, max_ms);
      // Set last, after the final card, so no new memo starts while this one is being finished.
      done->store(true);
    });
  } catch (const std::system_error&) {
    fatal_error(kMemoRecorderFailed);
  }
  // That thread has already set `done`, so the wait is short. Assigning over a joinable thread
  // would end the program.
  if (slot_ && slot_->thread.joinable()) slot_->thread.join();
  slot_ = Recorder{std::move(thread), std::move(done)};
  slot.unlock();
  return status();
}

// The recorder notices the flag at its next cycle. Without a recorder it has no effect, since
// toggle clears it before starting.
void MemoState::stop() { stop_.exchange(true); }

void MemoState::stop_recorder() {
  stop_.exchange(true);
  wait_for_recorder();
}

void MemoState::stop_for_exit() {
  {
    std::lock_guard slot(slot_lock_);
    // Set under the slot's lock: a toggle that came first has its recorder in the slot and is
    // waited for, and a later one is refused.
    closed_ = true;
  }
  stop_recorder();
}

void MemoState::wait_for_recorder() {
  std::optional<Recorder> recorder;
  {
    std::lock_guard slot(slot_lock_);
    // Taken out under the lock but joined outside it, so a toggle is not held up while the memo is
    // being saved.
    recorder.swap(slot_);
  }
  if (recorder && recorder->thread.joinable()) recorder->thread.join();
}

std::optional<std::filesystem::path> MemoState::last_memo() const {
  std::lock_guard lock(last_lock_);
  return last_memo_;
}

void MemoState::record(std::uint64_t started_at, std::uint64_t max_ms) {
  // Lets the first level of a new memo through at once.
  last_report_.reset();
  RecordedMemo memo;
  {
    // Lives only in this block, so the capture is gone before finish updates the card.
    std::unique_ptr<MemoCapture> capture = hooks_.open_capture();
    RecordRequest request;
    request.folder = folder_;
    request.file_name = memo_file_name(std::chrono::system_clock::time_point(std::chrono::milliseconds(hooks_.wall_ms())));
    request.max_ms = max_ms;
    request.stop = &stop_;
    request.steady_ms = hooks_.steady_ms;
    request.progress = [this, started_at, max_ms](float level) { report_progress(started_at, max_ms, level); };
    memo = record_memo(*capture, request);
  }
  finish(memo);
}

void MemoState::report_progress(std::uint64_t started_at, std::uint64_t max_ms, float level) {
  const std::uint64_t now = hooks_.wall_ms();
  // Drops levels that come too soon after the last one sent. If the wall clock is set back, the
  // unsigned difference wraps to a huge number and the report goes out.
  if (last_report_ && now - *last_report_ < static_cast<std::uint64_t>(kMemoStatusEvery.count())) return;
  last_report_ = now;
  set_status(MemoStatus{true, started_at, level, max_ms});
}

// Settles the recording in one of three ways: a memo long enough is kept and announced, a saved
// one that is too short disappears with its card, and a failure shows its message.
void MemoState::finish(const RecordedMemo& memo) {
  set_status(MemoStatus{});
  const MemoOutcome& outcome = memo.outcome;
  std::error_code ignored;
  if (outcome.saved && memo.path && outcome.duration_ms >= kShortestMemoMs) {
    prune_folder(folder_, "wav", snapshot_settings(settings_).memo.keep);
    const bool on_shelf = shelf_ && add_to_shelf_if_enabled(settings_, *shelf_, *memo.path);
    {
      std::lock_guard lock(last_lock_);
      last_memo_ = *memo.path;
    }
    upsert_card(memo_saved_card(outcome.duration_ms, on_shelf, outcome.stopped_at_limit));
  } else if (outcome.saved) {
    if (memo.path) std::filesystem::remove(*memo.path, ignored);
    activities_->remove(kMemoCardId, RemovalReason::dismissed);
  } else {
    if (memo.path) {
      // A bare 44-byte header is deleted, but a file with audio stays even though the memo failed.
      // If the file does not exist, the error is set and nothing is removed.
      const std::uintmax_t size = std::filesystem::file_size(*memo.path, ignored);
      if (!ignored && size < kBareHeaderBytes) std::filesystem::remove(*memo.path, ignored);
    }
    upsert_card(memo_failed_card(outcome.message));
  }
}

void MemoState::upsert_card(const ActivityInput& card) {
  // A rejected card is only logged; the recording goes on without it.
  auto stored = activities_->upsert(card, false);
  if (!stored) fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kMemoRejected), stored.error().text()));
}

// Called from the card's action thread; an unknown action is ignored.
void MemoState::on_action(std::string_view action) {
  if (action == kMemoStopAction) {
    stop_.exchange(true);
  } else if (action == kMemoRevealAction) {
    reveal_last_memo();
  }
}

void MemoState::reveal_last_memo() {
  const std::optional<std::filesystem::path> last = last_memo();
  std::error_code error;
  // The file may have been moved or deleted since it was saved; then the memos folder is opened
  // instead.
  const bool present = last && std::filesystem::exists(*last, error);
  Status shown = present ? hooks_.reveal_file(std::filesystem::absolute(*last, error)) : hooks_.open_folder(folder_);
  if (!shown) fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kMemoNotShown), shown.error().message));
}

} // namespace pivra
