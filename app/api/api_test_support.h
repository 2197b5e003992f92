#pragma once
// A running API on a free loopback port over a fresh store and data folder,
// and request builders, shared by the API's socket-level tests.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>


#include "app/api/start_api.h"
#include "app/api/test_http_client.h"
#include "app/store/activity_store.h"

namespace pivra::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pivra-api-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct RunningApi {
  explicit RunningApi(ApiStartOptions options = {}, std::shared_ptr<const ApiRouteRows> routes = nullptr,
                      std::shared_ptr<ActivityStore> shared_store = nullptr) {
    if (options.port == kDefaultApiPort) options.port = 0;
    if (shared_store) store = std::move(shared_store);
    auto result = start_api(store, std::move(routes), dir.path() / "api.json", options);
    if (!result) {
      // The tests then fail on their first request.
      std::fprintf(stderr, "start_api failed: %s\n", result.error().message.c_str());
      return;
    }
    started = std::move(*result);
  }

  std::uint16_t port() const { return started.info.port; }
  std::string token() const { return current_api_token(*started.handle.state); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }

  // A request with a right Host and token, plus `extra` header lines (each
  // ending "\r\n") and a body with its Content-Length when given.
  std::string request(std::string_view method, std::string_view target, std::string_view extra = {},
                      std::optional<std::string_view> body = std::nullopt) const {
    std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: " +
                       host() + "\r\nAuthorization: Bearer " + token() + "\r\n" + std::string(extra);
    if (body) text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
    text += "\r\n";
    if (body) text += *body;
    return text;
  }

  std::string json_request(std::string_view method, std::string_view target,
                           std::string_view body) const {
    return request(method, target, "Content-Type: application/json\r\n", body);
  }

  // One exchange on a fresh connection.
  std::optional<HttpAnswer> send(const std::string& text, bool head = false) const {
    TestConnection connection(port());
    return connection.exchange(text, std::chrono::seconds(10), head);
  }

  TempDir dir;
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  StartedApi started;
};

// Reads a chunked event stream frame by frame ("...\n\n").
class EventStreamReader {
 public:
  explicit EventStreamReader(TestConnection& connection) : connection_(connection) {}

  // The next `count` frames joined, or what arrived before the time ran out.
  std::string frames(std::size_t count,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      payload_ += dechunk(connection_.buffer());
      std::size_t end = 0;
      std::size_t found = 0;
      while (found < count) {
        const std::size_t mark = payload_.find("\n\n", end);
        if (mark == std::string::npos) break;
        end = mark + 2;
        ++found;
      }
      if (found == count) {
        std::string taken = payload_.substr(0, end);
        payload_.erase(0, end);
        return taken;
      }
      if (!connection_.read_some(deadline)) {
        std::string partial = std::move(payload_);
        payload_.clear();
        return partial;
      }
    }
  }

  // Whatever arrives within `limit`, dechunked.
  std::string drain(std::chrono::milliseconds limit) {
    connection_.read_for(limit);
    payload_ += dechunk(connection_.buffer());
    std::string taken = std::move(payload_);
    payload_.clear();
    return taken;
  }

 private:
  TestConnection& connection_;
  std::string payload_;
};

// Opens GET /v1/events and reads its response head.
inline std::optional<HttpAnswer> open_event_stream(const RunningApi& api,
                                                   TestConnection& connection) {
  if (!connection.send(api.request("GET", "/v1/events"))) return std::nullopt;
  return connection.read_answer(std::chrono::seconds(10), /*head=*/true);
}

inline std::string updated_frame(const std::string& activity_json) {
  return "event: activity.updated\ndata: {\"type\":\"activity.updated\",\"activity\":" +
         activity_json + "}\n\n";
}

inline std::string removed_frame(const std::string& id, const std::string& reason) {
  return "event: activity.removed\ndata: {\"type\":\"activity.removed\",\"id\":\"" + id +
         "\",\"reason\":\"" + reason + "\"}\n\n";
}

}  // namespace pivra::test
