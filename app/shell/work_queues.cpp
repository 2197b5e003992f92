#include "app/shell/work_queues.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "app/shell/fatal_error.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Quit ends the program within two seconds: the queues may finish what they
// hold for one, and a call that still runs is waited for half a second more
// (every blocking call has a limit of its own, most of them shorter).
constexpr std::chrono::milliseconds kQuitDrain{1000};
constexpr std::chrono::milliseconds kQuitWait{1500};

} // namespace

// No task runs by now (a running task holds the application), but a queue's
// thread may still be on its way out of its loop.
WorkQueues::~WorkQueues() {
  const auto now = SteadyClock::now();
  close(now, now + std::chrono::seconds(60));
}

bool WorkQueues::post(const std::string& name, QueuedTask task) {
  std::function<void(bool)> superseded;
  {
    std::lock_guard held(lock_);
    if (closed_) return false;
    Queue& queue = queues_[name];
    auto same = queue.tasks.end();
    if (!task.newest_wins.empty()) {
      same = std::find_if(queue.tasks.begin(), queue.tasks.end(),
                          [&](const QueuedTask& waiting) { return waiting.newest_wins == task.newest_wins; });
    }
    if (same != queue.tasks.end()) {
      // A task waits, so the queue's thread runs and will take this one.
      superseded = std::move(same->dropped);
      *same = std::move(task);
    } else {
      queue.tasks.push_back(std::move(task));
      if (!queue.running) {
        if (queue.thread.joinable()) queue.thread.join();  // it has left its loop
        try {
          queue.thread = std::thread([this, name] { run(name); });
        } catch (const std::system_error& error) {
          fatal_error(fmt::format("could not start the thread of the \"{}\" queue: {}", name, error.what()));
        }
        queue.running = true;
        ++running_;
      }
    }
  }
  if (superseded) superseded(true);
  return true;
}

void WorkQueues::run(const std::string& name) {
  set_thread_name("pivra-queue");
  std::unique_lock held(lock_);
  Queue& queue = queues_.at(name);
  for (;;) {
    if (dropping_ || queue.tasks.empty()) {
      queue.running = false;
      --running_;
      idle_.notify_all();
      return;
    }
    QueuedTask task = std::move(queue.tasks.front());
    queue.tasks.pop_front();
    held.unlock();
    task.run();
    task = QueuedTask{};  // what the task holds goes before the next one starts
    held.lock();
  }
}

std::vector<QueuedTask> WorkQueues::take_all_waiting() {
  std::vector<QueuedTask> waiting;
  for (auto& [name, queue] : queues_) {
    std::move(queue.tasks.begin(), queue.tasks.end(), std::back_inserter(waiting));
    queue.tasks.clear();
  }
  return waiting;
}

std::vector<std::string> WorkQueues::close(SteadyClock::time_point drain_until, SteadyClock::time_point give_up_at) {
  std::vector<QueuedTask> dropped;
  std::vector<std::thread> ended;
  std::vector<std::string> still_running;
  {
    std::unique_lock held(lock_);
    closed_ = true;
    idle_.wait_until(held, drain_until, [&] { return running_ == 0; });
    dropping_ = true;
    dropped = take_all_waiting();
    idle_.wait_until(held, give_up_at, [&] { return running_ == 0; });
    for (auto& [name, queue] : queues_) {
      if (queue.running) {
        // It ends on its own once its call returns; the application, which
        // the call holds, outlives it.
        still_running.push_back(name);
        if (queue.thread.joinable()) queue.thread.detach();
      } else if (queue.thread.joinable()) {
        ended.push_back(std::move(queue.thread));
      }
    }
  }
  for (std::thread& thread : ended) thread.join();
  for (QueuedTask& task : dropped) {
    if (task.dropped) task.dropped(false);
  }
  return still_running;
}

WorkQueues& work_queues(App& app) {
  std::shared_ptr<WorkQueues> queues = app.states().get<WorkQueues>();
  if (!queues) {
    queues = std::make_shared<WorkQueues>();
    app.states().manage(queues);
  }
  return *queues;
}

void close_work_queues(App& app) {
  std::shared_ptr<WorkQueues> queues = app.states().get<WorkQueues>();
  if (!queues) return;
  const auto now = SteadyClock::now();
  for (const std::string& name : queues->close(now + kQuitDrain, now + kQuitWait)) {
    fmt::print(stderr, "[pivra] quitting without waiting for the \"{}\" queue: its call has not returned\n", name);
  }
}

} // namespace pivra
