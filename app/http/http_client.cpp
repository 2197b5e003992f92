#include "app/http/http_client.h"

#include <fmt/format.h>

namespace pivra {

HttpError http_status_error(int status) {
  return HttpError{fmt::format("the server answered with HTTP status {}", status), status};
}

HttpError http_reply_too_long(std::size_t max_bytes) {
  return HttpError{fmt::format("the reply is longer than {} bytes", max_bytes), std::nullopt};
}

HttpError http_stalled(std::chrono::milliseconds stall_limit) {
  return HttpError{fmt::format("no data arrived for {:g} s", static_cast<double>(stall_limit.count()) / 1000.0),
                   std::nullopt};
}

HttpError http_length_differs(std::uint64_t announced, std::uint64_t expected) {
  return HttpError{fmt::format("the server announced {} bytes instead of {}", announced, expected), std::nullopt};
}

} // namespace pivra
