/*
 * Builds the failure values of a request, each a wording with its numbers filled in; only
 * http_status_error sets the status, so callers can tell a refusing answer from the other failures
 * without reading the text.
 */
#include "app/http/http_client.h"

#include <fmt/format.h>

#include "core/base/byte_size_text.h"

namespace pivra {

HttpError http_status_error(int status) {
  return HttpError{fmt::format("the server answered with HTTP status {}", status), status};
}

HttpError http_reply_too_long(std::size_t max_bytes) {
  return HttpError{fmt::format("the reply is longer than {} bytes", max_bytes), std::nullopt};
}

HttpError http_stalled(std::chrono::milliseconds stall_limit) {
  // Shows seconds without trailing zeros: 30000 ms reads "30 s" and 1500 ms "1.5 s".
  return HttpError{fmt::format("no data arrived for {:g} s", static_cast<double>(stall_limit.count()) / 1000.0),
                   std::nullopt};
}

HttpError http_length_differs(std::uint64_t announced, std::uint64_t expected) {
  return HttpError{fmt::format("the server announced {} bytes instead of {}", announced, expected), std::nullopt};
}

HttpError http_too_slow(const HttpSpeedFloor& floor, const MeasuredSpeed& measured) {
  const double rate = measured.bytes_per_second();
  // Slow rates stay in bytes, so 0.05 is not rounded to zero; 1536 reads "1.5 KiB/s".
  const std::string speed = rate < 1024 ? fmt::format("{:.3g} bytes/s", rate) : fmt::format("{:.1f} KiB/s", rate / 1024);
  return HttpError{fmt::format("too slow: {} over the last {:.0f} s, under the {}/s needed", speed,
                               static_cast<double>(measured.over.count()) / 1000.0,
                               byte_size_text(floor.bytes_per_second)),
                   std::nullopt};
}

HttpError http_cancelled() { return HttpError{"cancelled", std::nullopt}; }

} // namespace pivra
