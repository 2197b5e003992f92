#pragma once
// The local API as the command-line tool calls it. `api_connect` finds the
// endpoint (PIVRA_URL and PIVRA_TOKEN when both are set, else api.json in
// the data folder, read afresh on every run); every request carries
// "Authorization: Bearer {token}"; every failure becomes one RequestError
// (NotRunning ends the tool with 3, the others with 1). Nothing is retried.
//
//   auto client = api_connect();
//   if (!client) return client.take_error();
//   auto activity = api_create_activity(*client, input);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/api/focus_model.h"
#include "cli/api/http_types.h"
#include "cli/api/request_error.h"
#include "core/activity/activity.h"
#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra::cli {

struct ApiClient {
  std::string base_url;  // no "/" at the end
  std::string token;
  // Connect within 2 s, each read wait at most 10 s. A command may replace
  // it (the agent hook uses kHookHttpSettings: 300 ms to connect).
  HttpSettings agent = kApiHttpSettings;
};

// Sends nothing. Fails with NotRunning "no app data folder" or "{path} not
// found", or Other "could not read {path}: {reason}" (a folder, a FIFO, a
// file larger than 64 KiB...) or "{path} is invalid: {reader message}".
Result<ApiClient, RequestError> api_connect(const EnvLookup& env = process_env);

// A request not yet sent: method, base_url + path, the Authorization header.
HttpRequest api_request(const ApiClient& client, std::string_view method, std::string_view path);

// The error of a failed exchange: a transport failure is NotRunning with its
// text; a reply with an error status is Rejected with the status and the
// message of its ApiError body ("{field}: {error}", or "error" alone, or
// "unknown error" when the body does not read as one).
RequestError api_check_reply(const TransportFailure& failure);
RequestError api_check_reply(const HttpReply& reply);

// Refuses a request whose header values hold control characters (tab
// aside): sent as they are, a CR LF would add headers of its own. Other
// "the value of the {name} header holds a control character; nothing was sent".
Result<void, RequestError> check_header_values(const HttpRequest& request);

// Sends with the client's settings (after check_header_values). A status of 400 or above, and every
// failure before the status arrived, comes back through api_check_reply.
Result<HttpReply, RequestError> api_send(const ApiClient& client, const HttpRequest& request);

// An id as one path segment: letters, digits and "-", "_", ".", "~", ":"
// as they are, every other byte as "%XX" (upper-case hex).
std::string encode_path_segment(std::string_view id);

Result<Activity, RequestError> api_create_activity(const ApiClient& client, const ActivityInput& input);
Result<Activity, RequestError> api_update_activity(const ApiClient& client, std::string_view id,
                                                   const ActivityPatch& patch);
// The reply body is ignored. With `updated_before` (ms) the application
// removes the activity only when it was last written before that instant
// (412 otherwise).
Result<void, RequestError> api_delete_activity(const ApiClient& client, std::string_view id,
                                               std::optional<std::uint64_t> updated_before = std::nullopt);
Result<FocusStatus, RequestError> api_get_focus(const ApiClient& client);
Result<FocusStatus, RequestError> api_start_focus(const ApiClient& client, const FocusStartRequest& request);
Result<FocusStatus, RequestError> api_stop_focus(const ApiClient& client);

} // namespace pivra::cli
