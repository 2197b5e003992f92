/*
 * Callers leave a record and a callback under the lock; the loop takes both out together, then
 * writes and calls back with the lock released.
 */
#include "app/settings/settings_writer.h"

#include "core/base/named_thread.h"

namespace pivra {

SettingsWriter::SettingsWriter(SettingsStore store) : store_(std::move(store)) {
  thread_ = std::thread([this] { run(); });
}

SettingsWriter::~SettingsWriter() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SettingsWriter::save(Settings settings, Done done) {
  {
    std::lock_guard guard(lock_);
    newest_ = std::move(settings);
    waiting_.push_back(std::move(done));
  }
  wake_.notify_one();
}

void SettingsWriter::run() {
  set_thread_name("pivra-settings");
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return newest_ || stopping_; });
    // A stop with a record still pending falls through and writes it; the loop ends on the next
    // pass that finds none.
    if (!newest_) return;
    Settings record = std::move(*newest_);
    newest_.reset();
    std::vector<Done> callers = std::move(waiting_);
    waiting_.clear();
    // Released so that save() can queue more during the write, even from a callback.
    guard.unlock();

    Settings before = snapshot_settings(store_);
    SettingsSaved saved{write_settings(store_, record), std::move(before), true};
    for (const Done& done : callers) {
      done(saved);
      saved.first = false;
    }
    guard.lock();
  }
}

} // namespace pivra
