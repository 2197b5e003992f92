#pragma once
// The outbound HTTP client as its callers see it: a GET whose whole body
// comes back as text, or whose body streams into a sink. Callers get their
// clients from an HttpClientMaker: http_agent (http_agent.h) in the
// application, a FakeHttp (fake_http.h) in their tests.
//
// A transport failure, a time-out, a refused address or redirect and an
// answer with status 400 or more are all failures; the last carries the
// status, so a caller can tell "not found" from the rest.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/http/speed_floor.h"
#include "core/base/result.h"

namespace pivra {

// Schemes the address and every redirect may use.
enum class HttpSchemes { http_and_https, https_only };

struct HttpRequest {
  std::string url;
  // Added to the request; a "User-Agent" here replaces the client's own.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // Replaces the client's whole-request time limit for this request.
  std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
  HttpSchemes schemes = HttpSchemes::http_and_https;
  // In place of any whole-request limit: the request fails only once no
  // byte of the body has arrived for this long, so that a large download
  // on a slow line runs as long as it moves (http_stalled).
  std::optional<std::chrono::milliseconds> stall_limit = std::nullopt;
  // The body's length as the caller knows it: an answer that announces
  // another Content-Length fails before a byte of its body reaches the sink
  // (http_length_differs).
  std::optional<std::uint64_t> expected_length = std::nullopt;
  // With the stall limit: the request also fails once the body has
  // averaged under the floor over its window (http_too_slow).
  std::optional<HttpSpeedFloor> speed_floor = std::nullopt;
  // Asked at least once a second while the body comes; true ends the
  // request at once (http_cancelled).
  std::function<bool()> cancelled = nullptr;
};

struct HttpError {
  std::string message;
  std::optional<int> status;  // the answer's status, when it was 400 or more
  bool operator==(const HttpError&) const = default;
};

struct HttpText {
  int status = 0;
  std::string body;
  bool operator==(const HttpText&) const = default;
};

// Receives the body in pieces of at most kHttpPieceBytes as they arrive.
// Returning false stops the reading; the request then ends without error.
using HttpBodySink = std::function<bool(std::string_view piece)>;

inline constexpr std::size_t kHttpPieceBytes = 64 * 1024;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // The whole body; one longer than `max_bytes` is a failure.
  virtual Result<HttpText, HttpError> get_text(const HttpRequest& request, std::size_t max_bytes) = 0;
  // Streams the body into `sink`; the answer's status once the body has
  // ended or the sink stopped it.
  virtual Result<int, HttpError> get_stream(const HttpRequest& request, const HttpBodySink& sink) = 0;
};

// Makes a new client for one request or one batch of requests.
using HttpClientMaker = std::function<Result<std::unique_ptr<HttpClient>>()>;

// The failure texts both the real client and the fake give.
HttpError http_status_error(int status);
HttpError http_reply_too_long(std::size_t max_bytes);
HttpError http_stalled(std::chrono::milliseconds stall_limit);
HttpError http_length_differs(std::uint64_t announced, std::uint64_t expected);
// "too slow: 0.05 bytes/s over the last 60 s, under the 1 KiB/s needed"
HttpError http_too_slow(const HttpSpeedFloor& floor, const MeasuredSpeed& measured);
HttpError http_cancelled();

} // namespace pivra
