#pragma once
// The "pivra-clipboard" thread: while the clipboard feature is on, records a
// newly copied text; when the feature goes off it erases the history and its
// file. It looks when the clipboard tells of a change or when poked (the
// feature switch may have moved), and sleeps otherwise.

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

inline constexpr std::string_view kClipboardThreadFailed = "could not start the clipboard thread";

struct ClipboardWatch {
  std::function<bool()> feature_on;
  std::shared_ptr<ClipboardStore> store;
  std::shared_ptr<Clipboard> clipboard;
  std::function<std::uint64_t()> now_ms;
  // Told the store's sentence when a copied text could not be saved, once
  // until a save works again, and then told nothing; may be empty.
  std::function<void(const std::optional<std::string>& trouble)> save_trouble;
};

// One pass of the watcher, kept between passes: the sequence number it holds.
class ClipboardWatcher {
 public:
  explicit ClipboardWatcher(ClipboardWatch watch) : watch_(std::move(watch)) {}
  void pass();

 private:
  void report_save(const Result<bool>& recorded);

  ClipboardWatch watch_;
  std::optional<std::uint64_t> sequence_;
  bool save_failing_ = false;
};

// The watcher on its own thread: a pass at once, then one after every
// change the clipboard tells of and every poke; stops when destroyed.
class ClipboardWatcherThread {
 public:
  static Result<std::shared_ptr<ClipboardWatcherThread>> start(ClipboardWatch watch);
  ~ClipboardWatcherThread();

  // Something the watcher reads may have changed; never blocks. Stays
  // harmless once the thread is gone.
  std::function<void()> poker() const;

 private:
  struct Wake {
    std::mutex lock;
    std::condition_variable changed;
    bool poked = true;
    bool stopping = false;
    void poke();
  };

  ClipboardWatcherThread() = default;
  std::shared_ptr<Wake> wake_ = std::make_shared<Wake>();
  std::thread thread_;
};

} // namespace pivra
