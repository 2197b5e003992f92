#include "app/http/http_client.h"

#include <fmt/format.h>

namespace pivra {

HttpError http_status_error(int status) {
  return HttpError{fmt::format("the server answered with HTTP status {}", status), status};
}

HttpError http_reply_too_long(std::size_t max_bytes) {
  return HttpError{fmt::format("the reply is longer than {} bytes", max_bytes), std::nullopt};
}

} // namespace pivra
