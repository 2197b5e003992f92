#pragma once
// The HTTP side of the local API: the loopback listener, one coroutine per
// connection on a small pool of threads, and the event streams. Nothing of
// the HTTP library shows here, so including this stays cheap.

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/api/api_state.h"
#include "core/base/result.h"

namespace pivra {

struct ApiServeOptions {
  std::chrono::milliseconds keep_alive{15000};  // quiet time before an event stream's keep-alive
  // Threads for requests and event streams (0: by the number of cores, 2 to
  // 4); the fan-out of events has one more thread of its own.
  unsigned threads = 0;
  // How long one write to a client may take; a connection or event stream
  // whose write takes longer is closed.
  std::chrono::milliseconds write_limit{30000};
};

class ApiServer {
 public:
  // Binds 127.0.0.1:`preferred_port`; when that fails for any reason, a port
  // the system picks. Returns the second bind's error when both fail.
  static Result<std::shared_ptr<ApiServer>> bind(std::uint16_t preferred_port);

  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;
  // Stops serving: open connections are dropped and the threads joined.
  ~ApiServer();

  std::uint16_t port() const;

  // Starts accepting on the pool's threads and returns at once. Call once.
  void serve(std::shared_ptr<ApiState> state, const ApiServeOptions& options);

 private:
  struct Impl;
  explicit ApiServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pivra
