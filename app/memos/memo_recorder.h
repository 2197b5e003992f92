#pragma once
// One recording, start to end, on the recorder's thread: the memo file in the
// memos folder, the microphone read every 20 ms until a stop, the time limit
// or an error, and the outcome for the card.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/memos/memo_capture.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kMemoCycle{20};

struct MemoOutcome {
  bool saved = false;
  std::uint64_t duration_ms = 0;
  bool stopped_at_limit = false;
  std::string message;  // why it failed
  bool operator==(const MemoOutcome&) const = default;
};

// The outcome and the memo's file, absent only when the folder could not be
// made.
struct RecordedMemo {
  MemoOutcome outcome;
  std::optional<std::filesystem::path> path;
};

struct RecordRequest {
  std::filesystem::path folder;
  std::string file_name;  // made free in the folder with unique_path
  std::uint64_t max_ms = 0;
  const std::atomic<bool>* stop = nullptr;
  std::function<std::uint64_t()> steady_ms;  // a monotonic clock for the limit
  std::function<void(float level)> progress;  // each cycle that got audio
};

// "Memo %Y-%m-%d %H%M%S.wav" in local time.
std::string memo_file_name(std::chrono::system_clock::time_point when);

RecordedMemo record_memo(MemoCapture& capture, const RecordRequest& request);

} // namespace pivra
