#pragma once
// The plain records of one HTTP exchange with the local API, kept free of
// any networking header so that every command can include them cheaply.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pivra::cli {

// The largest reply body the client takes. The application's largest reply,
// the list of at most 32 activities each holding at most two images of
// ~700 kB, stays below 48 MB; whatever sends more is not the application.
inline constexpr std::uint64_t kMaxReplyBodyBytes = 64 * 1024 * 1024;
// An error reply's body is one short ApiError.
inline constexpr std::uint64_t kMaxErrorBodyBytes = 1024 * 1024;

// Time limits of one connection. `read_limit` bounds each single wait for
// data (status line, headers, every piece of the body), never a whole
// exchange; none means a read may wait for ever (the event stream).
struct HttpSettings {
  std::chrono::milliseconds connect_limit{2000};
  std::optional<std::chrono::milliseconds> read_limit{std::chrono::milliseconds(10000)};
};

// The API client's settings; the agent hook's quicker connect; the stream's.
inline constexpr HttpSettings kApiHttpSettings{};
inline constexpr HttpSettings kHookHttpSettings{std::chrono::milliseconds(300), std::chrono::milliseconds(10000)};
inline constexpr HttpSettings kStreamHttpSettings{std::chrono::milliseconds(2000), std::nullopt};

// A request ready to send: `url` is absolute ("http://127.0.0.1:47800/v1/...").
struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent with Content-Type application/json

  bool operator==(const HttpRequest&) const = default;
};

// No status was received: no connection, refused, timed out, broken, not HTTP, bad URL.
struct TransportFailure {
  std::string text;  // one line naming what failed
  bool operator==(const TransportFailure&) const = default;
};

// A reply whose status line and headers arrived. When the body broke off or
// a wait for it timed out, `body_failure` holds that failure's text and
// `body` what had arrived.
struct HttpReply {
  std::uint16_t status = 0;
  std::string body;
  std::optional<std::string> body_failure;

  bool operator==(const HttpReply&) const = default;
};

} // namespace pivra::cli
