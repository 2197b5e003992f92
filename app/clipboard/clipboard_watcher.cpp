#include "app/clipboard/clipboard_watcher.h"

#include <system_error>

#include "app/clipboard/clipboard_text.h"
#include "core/base/named_thread.h"

namespace pivra {

void ClipboardWatcher::pass() {
  if (!watch_.feature_on()) {
    if (sequence_) watch_.store->erase_all();
    sequence_.reset();
    return;
  }
  const std::uint64_t sequence = watch_.clipboard->sequence();
  if (!sequence_ || *sequence_ == sequence) {
    sequence_ = sequence;
    return;
  }
  const auto text = read_clipboard_text(*watch_.clipboard);
  sequence_ = sequence;  // a change that gave no text is not tried again
  if (!text) return;
  watch_.store->record(*text, watch_.now_ms());
}

Result<std::shared_ptr<ClipboardWatcherThread>> ClipboardWatcherThread::start(ClipboardWatch watch,
                                                                              std::chrono::milliseconds period) {
  std::shared_ptr<ClipboardWatcherThread> running(new ClipboardWatcherThread());
  ClipboardWatcherThread* self = running.get();
  try {
    running->thread_ = std::thread([self, period, watcher = ClipboardWatcher(std::move(watch))]() mutable {
      set_thread_name("pivra-clipboard");
      std::unique_lock lock(self->lock_);
      for (;;) {
        if (self->wake_.wait_for(lock, period, [self] { return self->stopping_; })) return;
        lock.unlock();
        watcher.pass();
        lock.lock();
      }
    });
  } catch (const std::system_error&) {
    return Error{std::string(kClipboardThreadFailed)};
  }
  return running;
}

ClipboardWatcherThread::~ClipboardWatcherThread() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

} // namespace pivra
