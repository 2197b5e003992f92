/*
 * Records newly copied texts on a thread that sleeps until it is poked. Clipboard changes and
 * settings changes set a flag in the shared Wake, and the loop answers it with one pass, which
 * compares sequence numbers before reading anything. The pokers hold the Wake and not the thread
 * object, so they can outlive it.
 */
#include "app/clipboard/clipboard_watcher.h"

#include <system_error>

#include <fmt/format.h>

#include "app/clipboard/clipboard_text.h"
#include "core/base/named_thread.h"

namespace pivra {

void ClipboardWatcher::pass() {
  if (!watch_.feature_on()) {
    // A held sequence means the feature was on at an earlier pass, so the history is erased once
    // per switch-off.
    if (sequence_) watch_.store->erase_all();
    sequence_.reset();
    return;
  }
  const std::uint64_t sequence = watch_.clipboard->sequence();
  // The first pass after switching on just notes the number: what was copied before that is not
  // recorded.
  if (!sequence_ || *sequence_ == sequence) {
    sequence_ = sequence;
    return;
  }
  const auto text = read_clipboard_text(*watch_.clipboard);
  sequence_ = sequence;  // a change that gave no text is not tried again
  if (!text) return;
  report_save(watch_.store->record(*text, watch_.now_ms()));
}

void ClipboardWatcher::report_save(const Result<bool>& recorded) {
  // Equal means no change of state: saved while not failing differs from it, so this returns when
  // ok() is true and save_failing_ is false, or the reverse.
  if (recorded.ok() != save_failing_) return;
  save_failing_ = !recorded.ok();
  if (!watch_.save_trouble) return;
  if (save_failing_) {
    watch_.save_trouble(recorded.error().message);
  } else {
    watch_.save_trouble(std::nullopt);
  }
}

void ClipboardWatcherThread::Wake::poke() {
  {
    std::lock_guard held(lock);
    poked = true;
  }
  changed.notify_one();
}

std::function<void()> ClipboardWatcherThread::poker() const {
  return [wake = wake_] { wake->poke(); };
}

Result<std::shared_ptr<ClipboardWatcherThread>> ClipboardWatcherThread::start(ClipboardWatch watch) {
  std::shared_ptr<ClipboardWatcherThread> running(new ClipboardWatcherThread());
  if (watch.clipboard) watch.clipboard->on_change(running->poker());
  try {
    running->thread_ = std::thread([wake = running->wake_, watcher = ClipboardWatcher(std::move(watch))]() mutable {
      set_thread_name("pivra-clipboard");
      std::unique_lock lock(wake->lock);
      for (;;) {
        wake->changed.wait(lock, [&] { return wake->poked || wake->stopping; });
        if (wake->stopping) return;
        // Cleared before the pass, so a poke during it brings another pass; several pokes before
        // that merge into one.
        wake->poked = false;
        // Released for the pass, so a poke need not wait for a slow read, and one sent from under
        // the clipboard's own lock cannot deadlock with it.
        lock.unlock();
        watcher.pass();
        lock.lock();
      }
    });
  } catch (const std::system_error& error) {
    return Error{fmt::format("{}: {}", kClipboardThreadFailed, error.what())};
  }
  return running;
}

ClipboardWatcherThread::~ClipboardWatcherThread() {
  {
    std::lock_guard lock(wake_->lock);
    wake_->stopping = true;
  }
  wake_->changed.notify_all();
  if (thread_.joinable()) thread_.join();
}

} // namespace pivra
