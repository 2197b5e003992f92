#pragma once
// Starting the local HTTP API and the operations the settings page reaches
// through its native commands (token rotation, API details). The slot that
// keeps the handle, and its lock, belong to the application state.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/api/api_info.h"
#include "app/api/api_state.h"
#include "core/base/result.h"

namespace pivra {

class ApiServer;

inline constexpr std::uint16_t kDefaultApiPort = 47800;

struct ApiStartOptions {
  std::uint16_t port = kDefaultApiPort;  // tried first; 0 asks the system for a free port at once
  std::chrono::milliseconds keep_alive{15000};
  unsigned threads = 0;  // serving threads, 0: by the number of cores; events' fan-out gets one more
  std::chrono::milliseconds write_limit{30000};  // one write to a client, at most
};

// What the application state keeps while the API runs. Dropping the last
// copy stops the server (the application keeps it for its whole life).
struct ApiHandle {
  std::filesystem::path info_file;
  std::shared_ptr<ApiState> state;
  std::shared_ptr<ApiServer> server;
};

struct StartedApi {
  ApiInfo info;  // what was written to the info file
  ApiHandle handle;
};

// Binds the listener, keeps or makes the token, writes api.json, then starts
// serving on threads of its own and returns. Nothing is served (and the
// listener is closed) when the file cannot be written.
// `routes` are the features' routes beside the API's own (none when null).
Result<StartedApi> start_api(std::shared_ptr<ActivityStore> store,
                             std::shared_ptr<const ApiRouteRows> routes,
                             const std::filesystem::path& info_path,
                             const ApiStartOptions& options = {});

// The token to use for a start: the one in the file at `info_path` when the
// file reads as an api.json record and its token is 64 hex digits, else a
// new one. Nothing only when a new one was needed and could not be drawn.
std::optional<std::string> choose_api_token(const std::filesystem::path& info_path);

// Rewrites the info file with a new token, then puts it in force. On a failed
// write the old token stays in force and the error's text is returned. The
// caller holds the lock of the slot that keeps `handle`.
Result<std::string> rotate_api_token(const ApiHandle& handle);

inline constexpr std::string_view kApiNotRunningText = "the local API is not running";

// The reply of get_api_details.
struct ApiDetails {
  bool enabled = false;
  bool running = false;
  std::optional<std::uint16_t> port;
  std::optional<std::string> token;
  std::string info_file;
};

// `handle` is what the slot holds (null when empty); the caller holds the
// slot's lock.
ApiDetails api_details(bool api_enabled, const ApiHandle* handle,
                       const std::filesystem::path& data_dir);

// Compact JSON, keys enabled, running, port, token, info_file.
std::string api_details_json(const ApiDetails& details);

}  // namespace pivra
