/*
 * Starts the local API, rotates its token and reports its details. A start runs in a fixed order:
 * bind, choose a token, write the info file, fill the state, serve; the file needs the bound port,
 * and clients are served only once it is written. Afterwards the handle's shared state carries the
 * port and the token in force, which rotation replaces and the details read.
 */
#include "app/api/start_api.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"
#include "core/text/unicode.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/api/api_server.h"

namespace pivra {
namespace {

std::uint32_t own_pid() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace

std::optional<std::string> choose_api_token(const std::filesystem::path& info_path) {
  // An unreadable file (a folder, a FIFO, a huge file) just gets a new token.
  if (auto bytes = read_stored_file(info_path, kApiInfoFileLimit)) {
    if (auto info = parse_api_info(*bytes); info && is_reusable_api_token(info->token)) {
      return info->token;
    }
  }
  return new_api_token();
}

Result<StartedApi> start_api(std::shared_ptr<ActivityStore> store,
                             std::shared_ptr<const ApiRouteRows> routes,
                             const std::filesystem::path& info_path,
                             const ApiStartOptions& options) {
  auto bound = ApiServer::bind(options.port);
  if (!bound) return bound.error();
  std::shared_ptr<ApiServer> server = std::move(*bound);

  auto token = choose_api_token(info_path);
  if (!token) return Error{"could not draw a random token from the system"};
  // The port comes from the server, not from the options, because the bound port can differ from
  // the requested one.
  ApiInfo info{server->port(), *token, own_pid(), std::string(kApiVersion)};
  // On failure `server` goes out of scope here, which closes the listener.
  if (auto written = write_api_info(info_path, info); !written) return written.take_error();

  auto state = std::make_shared<ApiState>();
  state->store = std::move(store);
  state->routes = std::move(routes);
  state->port = info.port;
  // A path may hold bytes that are not UTF-8, so the state keeps a cleaned copy; the handle keeps
  // the exact path, which rotation writes to.
  state->info_file = sanitize_utf8(info_path.string());
  state->token = info.token;
  server->serve(state, ApiServeOptions{options.keep_alive, options.threads, options.write_limit});
  // The moves come last: the state has copied the port and token out of `info`, and serve() has
  // been given the state.
  return StartedApi{std::move(info), ApiHandle{info_path, std::move(state), std::move(server)}};
}

// The port is reused from the state, so rotation changes only the token for a running server.
Result<std::string> rotate_api_token(const ApiHandle& handle) {
  auto token = new_api_token();
  if (!token) return Error{"could not draw a random token from the system"};
  const ApiInfo info{handle.state->port, *token, own_pid(), std::string(kApiVersion)};
  // The file first: a client that reads it early is refused for a moment,
  // but a token in force is never missing from the file.
  if (auto written = write_api_info(handle.info_file, info); !written) return written.take_error();
  replace_api_token(*handle.state, *token);
  return *token;
}

// Without a handle, port and token stay empty and `running` false, whatever `api_enabled` says.
ApiDetails api_details(bool api_enabled, const ApiHandle* handle,
                       const std::filesystem::path& data_dir) {
  ApiDetails details;
  details.enabled = api_enabled;
  details.info_file = (data_dir / "api.json").string();
  if (handle != nullptr) {
    details.running = true;
    details.port = handle->state->port;
    details.token = current_api_token(*handle->state);
  }
  return details;
}

std::string api_details_json(const ApiDetails& details) {
  nlohmann::ordered_json json;
  json["enabled"] = details.enabled;
  json["running"] = details.running;
  // An absent port or token is written as null, so the reply has the same five keys in either
  // case.
  json["port"] = details.port ? nlohmann::ordered_json(*details.port) : nlohmann::ordered_json();
  json["token"] = details.token ? nlohmann::ordered_json(*details.token) : nlohmann::ordered_json();
  json["info_file"] = details.info_file;
  // `info_file` is not cleaned beforehand; the replace handler turns invalid UTF-8 into U+FFFD
  // where the default handler would throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace pivra
