#pragma once
// Work that another thread needs done on the windowing thread, with its
// result. The caller waits only while the event loop runs: once it has ended
// the work never runs and the answer is nothing.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/shell/app.h"

namespace pivra {

template <typename T>
std::optional<T> call_on_window_thread(App& app, std::function<T()> task) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> result;
  };
  auto shared = std::make_shared<Shared>();
  app.shell().post([shared, task = std::move(task)] {
    T value = task();
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(value);
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  // The end of the event loop is not announced; it is looked at now and then.
  while (!shared->done.wait_for(lock, std::chrono::milliseconds(50), [&] { return shared->result.has_value(); })) {
    if (app.event_loop_ended()) return std::nullopt;
  }
  return std::move(shared->result);
}

} // namespace pivra
