/*
 * Finds the local API and turns each call into one HTTP exchange. The calls share a path:
 * api_request sets the address and the token, with_body adds JSON where the call has some, and
 * api_send checks the headers, sends, and sorts the reply by its status. A reader then turns the
 * body into a value. The ApiClient is all that the calls have in common; no state is kept from one
 * to the next. A failed step ends the call with a RequestError.
 */
#include "cli/api/api_client.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "cli/api/api_records.h"
#include "cli/api/http_send.h"
#include "cli/api/reply_readers.h"
#include "cli/api/request_bodies.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"
#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

// A value that is not valid UTF-8 counts as unset, so api_connect falls back to the file instead
// of failing.
std::optional<std::string> unicode_env(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// The colon is kept, so an id like "agent:claude" stays readable; a slash is not, since it would
// start another segment.
bool is_unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~' || c == ':';
}

HttpRequest with_body(HttpRequest request, std::string body) {
  request.body = std::move(body);
  return request;
}

} // namespace

Result<ApiClient, RequestError> api_connect(const EnvLookup& env) {
  auto url = unicode_env(env, "PIVRA_URL");
  auto token = unicode_env(env, "PIVRA_TOKEN");
  // Both or neither, so that the token from the file is not sent to an address from the
  // environment.
  if (url && token) {
    while (!url->empty() && url->back() == '/') url->pop_back();
    return ApiClient{std::move(*url), std::move(*token)};
  }

  const auto folder = data_dir(env);
  if (!folder) return RequestError::not_running("no app data folder");
  const std::filesystem::path path = *folder / "api.json";
  const auto text = read_stored_file(path, kApiInfoFileLimit);
  if (!text) {
    // A missing file is taken as the application not running; a file that is there but cannot be
    // read is a different kind of error.
    if (text.error().kind == FileReadError::Kind::missing) {
      return RequestError::not_running(fmt::format("{} not found", path.string()));
    }
    return RequestError::other(fmt::format("could not read {}: {}", path.string(), text.error().text()));
  }
  // Checked before parsing, so that bad bytes get this message and not one from the JSON reader.
  if (!is_valid_utf8(*text)) {
    return RequestError::other(fmt::format("{} is invalid: stream did not contain valid UTF-8", path.string()));
  }
  auto info = read_json(*text, read_api_info);
  if (!info) return RequestError::other(fmt::format("{} is invalid: {}", path.string(), info.error().text()));
  // The file gives a port but no host, so the address is loopback.
  return ApiClient{fmt::format("http://127.0.0.1:{}", info->port), std::move(info->token)};
}

HttpRequest api_request(const ApiClient& client, std::string_view method, std::string_view path) {
  HttpRequest request;
  request.method = std::string(method);
  request.url = client.base_url + std::string(path);
  request.headers.emplace_back("Authorization", "Bearer " + client.token);
  return request;
}

RequestError api_check_reply(const TransportFailure& failure) { return RequestError::not_running(failure.text); }

RequestError api_check_reply(const HttpReply& reply) {
  std::string message = "unknown error";
  // A body that broke off is not parsed, even if the received part would read as JSON; the status
  // is still reported.
  if (!reply.body_failure) {
    if (auto body = read_json(reply.body, read_api_error)) {
      message = body->field ? fmt::format("{}: {}", *body->field, body->error) : body->error;
    }
  }
  return RequestError::rejected(reply.status, std::move(message));
}

Result<void, RequestError> check_header_values(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
      // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20
      // without this cast.
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
    if (!control) continue;
    const std::string hint = name == "Authorization" ? " (check PIVRA_TOKEN or the token in api.json)" : "";
    // Names the header but leaves out its value, which may be the token.
    return RequestError::other(
        fmt::format("the value of the {} header holds a control character; nothing was sent{}", name, hint));
  }
  return {};
}

Result<HttpReply, RequestError> api_send(const ApiClient& client, const HttpRequest& request) {
  // Comes first, so that a refused request never reaches http_send.
  if (auto checked = check_header_values(request); !checked) return checked.take_error();
  auto reply = http_send(request, client.agent);
  if (!reply) return api_check_reply(reply.error());
  // A body that broke off under a lower status is not an error here; it is left to the caller.
  if (reply->status >= 400) return api_check_reply(*reply);
  return std::move(*reply);
}

std::string encode_path_segment(std::string_view id) {
  std::string out;
  // Only a starting size: each escaped byte grows from one character to three.
  out.reserve(id.size());
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

namespace {

// The routes of one activity answer 404 "activity not found"; the person
// reads which one.
RequestError naming_activity(RequestError error, std::string_view id) {
  // The new text holds the id as the caller gave it, not the escaped form used in the path.
  if (error.kind == RequestError::Kind::Rejected && error.status == 404) {
    error.detail = fmt::format("activity '{}' not found", id);
  }
  return error;
}

} // namespace

// The path names no activity, so a 404 here keeps the message of the reply.
Result<Activity, RequestError> api_create_activity(const ApiClient& client, const ActivityInput& input) {
  auto reply = api_send(client, with_body(api_request(client, "POST", "/v1/activities"),
                                          write_activity_input_json(input)));
  if (!reply) return reply.take_error();
  return read_activity_reply(*reply);
}

Result<Activity, RequestError> api_update_activity(const ApiClient& client, std::string_view id,
                                                   const ActivityPatch& patch) {
  auto request = api_request(client, "PATCH", "/v1/activities/" + encode_path_segment(id));
  auto reply = api_send(client, with_body(std::move(request), write_activity_patch_json(patch)));
  if (!reply) return naming_activity(reply.take_error(), id);
  return read_activity_reply(*reply);
}

Result<void, RequestError> api_delete_activity(const ApiClient& client, std::string_view id,
                                               std::optional<std::uint64_t> updated_before) {
  // With the id escaped, a "?" inside it cannot start a query, and the one added below stays the
  // only one.
  std::string path = "/v1/activities/" + encode_path_segment(id);
  if (updated_before) path += fmt::format("?updated_before={}", *updated_before);
  auto reply = api_send(client, api_request(client, "DELETE", path));
  // Only a 404 is reworded; a 412 from the time condition passes through with its own message.
  if (!reply) return naming_activity(reply.take_error(), id);
  return {};
}

Result<FocusStatus, RequestError> api_get_focus(const ApiClient& client) {
  auto reply = api_send(client, api_request(client, "GET", "/v1/focus"));
  if (!reply) return reply.take_error();
  return read_focus_reply(*reply);
}

Result<FocusStatus, RequestError> api_start_focus(const ApiClient& client, const FocusStartRequest& request) {
  auto reply = api_send(client, with_body(api_request(client, "POST", "/v1/focus"), write_focus_start_json(request)));
  if (!reply) return reply.take_error();
  return read_focus_reply(*reply);
}

// Unlike the deletion of an activity, this DELETE has its reply body read, for the resulting
// status.
Result<FocusStatus, RequestError> api_stop_focus(const ApiClient& client) {
  auto reply = api_send(client, api_request(client, "DELETE", "/v1/focus"));
  if (!reply) return reply.take_error();
  return read_focus_reply(*reply);
}

} // namespace pivra::cli
