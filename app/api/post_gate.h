#pragma once
// Lets threads outside the API server (the store's senders) post work to it,
// and refuses once the server is being torn down. Brings in Asio: include
// only from the server's own sources.

#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>

namespace pivra {

class PostGate {
 public:
  template <class Handler>
  void post(const boost::asio::any_io_executor& executor, Handler handler) {
    std::lock_guard lock(mutex_);
    if (open_) boost::asio::post(executor, std::move(handler));
  }

  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  bool open_ = true;
};

}  // namespace pivra
