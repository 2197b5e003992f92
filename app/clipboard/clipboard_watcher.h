#pragma once
// The "pivra-clipboard" thread: every 400 ms, while the clipboard feature is
// on, records a newly copied text; when the feature goes off it erases the
// history and its file.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/clipboard/clip_history.h"
#include "app/clipboard/clipboard.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kClipboardPollPeriod{400};
inline constexpr std::string_view kClipboardThreadFailed = "could not start the clipboard thread";

struct ClipboardWatch {
  std::function<bool()> feature_on;
  std::shared_ptr<ClipboardStore> store;
  std::shared_ptr<Clipboard> clipboard;
  std::function<std::uint64_t()> now_ms;
};

// One pass of the watcher, kept between passes: the sequence number it holds.
class ClipboardWatcher {
 public:
  explicit ClipboardWatcher(ClipboardWatch watch) : watch_(std::move(watch)) {}
  void pass();

 private:
  ClipboardWatch watch_;
  std::optional<std::uint64_t> sequence_;
};

// The watcher on its own thread, sleeping first; stops when destroyed.
class ClipboardWatcherThread {
 public:
  static Result<std::shared_ptr<ClipboardWatcherThread>> start(ClipboardWatch watch,
                                                                std::chrono::milliseconds period = kClipboardPollPeriod);
  ~ClipboardWatcherThread();

 private:
  ClipboardWatcherThread() = default;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace pivra
