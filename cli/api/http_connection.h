#pragma once
// One plain-HTTP connection to the local API with the client's time limits.
// The networking library stays inside http_connection.cpp: this header is
// cheap to include and the program starts without any of it set up.
//
// A connection carries one request: open, send_request_and_read_head, then
// read_body until it gives 0. It may be moved to another thread between
// calls (the event-stream reader does so); it is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/api/base_url.h"
#include "cli/api/http_types.h"
#include "core/base/result.h"

namespace pivra::cli {

class HttpConnection {
 public:
  // Connects to the target's host and port within `settings.connect_limit`.
  static Result<HttpConnection, TransportFailure> open(const HttpTarget& target, const HttpSettings& settings);

  HttpConnection(HttpConnection&&) noexcept;
  HttpConnection& operator=(HttpConnection&&) noexcept;
  ~HttpConnection();

  // Sends the request without a time limit, then reads the status line and
  // the headers, each wait bounded by the read limit. Gives the status.
  Result<std::uint16_t, TransportFailure> send_request_and_read_head(const HttpRequest& request,
                                                                     const HttpTarget& target);

  // The next piece of the body (chunked framing removed): the number of
  // bytes put into `buffer`, 0 once the body is complete. An error text when
  // the connection breaks off or a wait exceeds the read limit.
  Result<std::size_t, Error> read_body(char* buffer, std::size_t size);

  // Reads the rest of the body into `reply.body`. A failure, or a body
  // larger than `limit` ("the reply from {} is larger than {}"), ends up in
  // `reply.body_failure`.
  void read_whole_body(HttpReply& reply, std::uint64_t limit);

 private:
  struct Impl;
  explicit HttpConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace pivra::cli
