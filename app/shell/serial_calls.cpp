/*
 * Hands closures from posting threads to one worker. They meet at a deque and a stop flag, both
 * guarded by one mutex, and a condition variable wakes the worker. The destructor sets the flag
 * and joins the worker, so it must not run on that thread.
 */
#include "app/shell/serial_calls.h"

#include <system_error>

#include <fmt/format.h>

#include "app/shell/fatal_error.h"
#include "core/base/named_thread.h"

namespace pivra {

SerialCalls::SerialCalls() {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    fatal_error(fmt::format("could not start the serial command thread: {}", error.what()));
  }
}

SerialCalls::~SerialCalls() {
  {
    std::lock_guard held(lock_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SerialCalls::post(std::function<void()> task) {
  {
    std::lock_guard held(lock_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SerialCalls::run() {
  set_thread_name("pivra-serial");
  std::unique_lock held(lock_);
  for (;;) {
    wake_.wait(held, [&] { return stopping_ || !tasks_.empty(); });
    // Looked at before the queue, so a stop wins over waiting tasks.
    if (stopping_) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Released while the task runs, so that a post need not wait for it to finish.
    held.unlock();
    task();
    task = nullptr;  // what the task holds goes before the next one starts
    held.lock();
  }
}

SerialCalls& serial_calls(App& app) {
  std::shared_ptr<SerialCalls> calls = app.states().get<SerialCalls>();
  if (!calls) {
    calls = std::make_shared<SerialCalls>();
    app.states().manage(calls);
  }
  return *calls;
}

} // namespace pivra
