#pragma once
// The queue of the pages' serial commands: one thread ("pivra-serial") runs
// the tasks handed to it one at a time, in the order they came, off the
// windowing thread; beside it, the windowing thread counts the calls handed
// to it whose replies have not been delivered yet. Held as a managed state
// of the application, made by the first call that needs it. Like the
// runtime's threads, its thread must never release the application.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/shell/app.h"

namespace pivra {

class SerialCalls {
 public:
  // Starts the thread; the process ends with a fatal error when it cannot.
  SerialCalls();
  // Drops the tasks that have not started and waits for the running one.
  ~SerialCalls();
  SerialCalls(const SerialCalls&) = delete;
  SerialCalls& operator=(const SerialCalls&) = delete;

  // Any thread. Tasks must not throw.
  void post(std::function<void()> task);

  // Calls on the queue whose replies are still out; windowing thread only.
  std::size_t pending = 0;

 private:
  void run();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

// The application's serial queue, made on first use; windowing thread.
SerialCalls& serial_calls(App& app);

} // namespace pivra
