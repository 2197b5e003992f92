/*
 * Runs callbacks on two Asio thread pools and shuts both down, with or without a time limit. A
 * task posted to either pool, directly or through a timer, runs later on one of its threads.
 * Shutdown stops both pools and joins them; when the limit passes first, a detached thread goes on
 * joining and joined_ tells when it is done. The destructor waits on that future, so the pools
 * outlive the joiner's use of them.
 */
#include "app/shell/async_runtime.h"

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

namespace pivra {

struct AsyncRuntime::Pools {
  Pools(unsigned workers, unsigned blocking) : workers(workers), blocking(blocking) {}
  boost::asio::thread_pool workers;
  boost::asio::thread_pool blocking;
};

AsyncRuntime::AsyncRuntime(unsigned worker_threads, unsigned blocking_threads) {
  // hardware_concurrency may return 0, and a single core gives 1; both become 2 workers.
  if (worker_threads == 0) worker_threads = std::max(2u, std::thread::hardware_concurrency());
  pools_ = std::make_unique<Pools>(worker_threads, std::max(1u, blocking_threads));
}

AsyncRuntime::~AsyncRuntime() { stop(); }

void AsyncRuntime::spawn(std::function<void()> task) { boost::asio::post(pools_->workers, std::move(task)); }

void AsyncRuntime::spawn_blocking(std::function<void()> task) {
  boost::asio::post(pools_->blocking, std::move(task));
}

void AsyncRuntime::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto timer = std::make_shared<boost::asio::steady_timer>(pools_->workers.get_executor(), delay);
  // The handler holds the timer's own pointer, since destroying the timer would cancel the wait.
  timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& error) {
    if (!error) task();
  });
}

boost::asio::thread_pool& AsyncRuntime::worker_pool() { return pools_->workers; }

void AsyncRuntime::stop() {
  if (joined_.valid()) {
    joined_.wait();  // a stop_within that gave up joins them
    return;
  }
  // Both pools stop before either join, or the blocking pool would go on starting queued tasks
  // meanwhile.
  pools_->workers.stop();
  pools_->blocking.stop();
  pools_->workers.join();
  pools_->blocking.join();
}

bool AsyncRuntime::stop_within(std::chrono::milliseconds limit) {
  pools_->workers.stop();
  pools_->blocking.stop();
  if (joined_.valid()) return joined_.wait_for(limit) == std::future_status::ready;
  auto joined = std::make_shared<std::promise<void>>();
  std::shared_future<void> done = joined->get_future().share();
  std::thread joiner;
  try {
    joiner = std::thread([pools = pools_.get(), joined] {
      pools->workers.join();
      pools->blocking.join();
      joined->set_value();
    });
  } catch (const std::system_error&) {
    // Without a joiner thread the limit cannot be kept: stop joins here for as long as tasks run.
    stop();
    return true;
  }
  if (done.wait_for(limit) == std::future_status::ready) {
    joiner.join();
    return true;
  }
  joined_ = done;
  joiner.detach();
  return false;
}

} // namespace pivra
