#pragma once
// The async runtime of the application: worker threads for short tasks and a
// separate pool for work that blocks (network, devices, file copies), so that
// a slow call never holds up the workers. Tasks must not throw.

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace boost::asio {
class thread_pool;
} // namespace boost::asio

namespace pivra {

class AsyncRuntime {
 public:
  // Zero threads means one per core.
  explicit AsyncRuntime(unsigned worker_threads = 0, unsigned blocking_threads = 8);
  ~AsyncRuntime();  // stops both pools; queued tasks that have not started are dropped
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);
  // Runs `task` on a worker once `delay` has passed; no thread waits meanwhile.
  void spawn_after(std::chrono::milliseconds delay, std::function<void()> task);
  // Stops taking tasks, drops the queued ones and waits for those running.
  void stop();
  // The same at quit, waiting at most `limit`: false when tasks still run
  // then (they end on their own; the application they hold outlives them).
  bool stop_within(std::chrono::milliseconds limit);

  // The worker threads' pool, for code that runs its own Asio operations
  // (sockets, timers) on the runtime.
  boost::asio::thread_pool& worker_pool();

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
  std::shared_future<void> joined_;  // set when stop_within left the pools' join running
};

} // namespace pivra
