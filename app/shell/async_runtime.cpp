#include "app/shell/async_runtime.h"

#include <algorithm>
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
  timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& error) {
    if (!error) task();
  });
}

boost::asio::thread_pool& AsyncRuntime::worker_pool() { return pools_->workers; }

void AsyncRuntime::stop() {
  pools_->workers.stop();
  pools_->blocking.stop();
  pools_->workers.join();
  pools_->blocking.join();
}

} // namespace pivra
