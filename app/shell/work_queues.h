#pragma once
// The queues of the pages' queued commands. Each named queue runs its tasks
// one at a time, in the order they came, so that the saves of one store keep
// their order; queues run beside each other, so a call that waits on a slow
// peer holds up only its own queue. A queue's thread lives while it has
// tasks: an idle queue holds no thread. Held as a managed state of the
// application, made by the first call that needs it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/app.h"

namespace pivra {

struct QueuedTask {
  // Runs on the queue's thread; must not throw.
  std::function<void()> run;
  // Called in place of `run` when the task never runs: a newer task took its
  // place (`replaced`), or the queues closed before its turn. Any thread;
  // may be empty.
  std::function<void(bool replaced)> dropped;
  // When not empty, a task of the same key that has not started yet is
  // dropped for this one, which takes its place in the order.
  std::string newest_wins;
};

class WorkQueues {
 public:
  WorkQueues() = default;
  // Drops what waits and lets the queues' threads end.
  ~WorkQueues();
  WorkQueues(const WorkQueues&) = delete;
  WorkQueues& operator=(const WorkQueues&) = delete;

  // Any thread. False once the queues have closed (the task is not kept).
  // The process ends with a fatal error when no thread can be started.
  bool post(const std::string& queue, QueuedTask task);

  // Takes no task any more. The queues go on with what they hold until
  // `drain_until`; what has not started then is dropped. Tasks still running
  // are waited for until `give_up_at`; the queues whose task runs past it are
  // named in the result, and their threads are left to end on their own.
  std::vector<std::string> close(std::chrono::steady_clock::time_point drain_until,
                                 std::chrono::steady_clock::time_point give_up_at);

 private:
  struct Queue {
    std::deque<QueuedTask> tasks;
    bool running = false;
    std::thread thread;
  };

  void run(const std::string& name);
  std::vector<QueuedTask> take_all_waiting();

  std::mutex lock_;
  std::condition_variable idle_;
  std::map<std::string, Queue> queues_;
  std::size_t running_ = 0;
  bool closed_ = false;    // no new tasks
  bool dropping_ = false;  // the queues stop between tasks
};

// The application's queues, made on first use; windowing thread.
WorkQueues& work_queues(App& app);

// Closes the application's queues at quit, within a short time, and prints
// which queues were not waited for.
void close_work_queues(App& app);

} // namespace pivra
