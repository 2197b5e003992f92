/*
 * Matches a method and path to a route and takes request targets apart. match_api_route looks
 * among the built-in paths first and turns to the added rows when none fits, so a built-in path
 * hides a row with the same one. Matching works on the raw path: the id is cut out still encoded,
 * and decode_path_segment is left to the caller. The string views returned point into the caller's
 * text, which must outlive them.
 */
#include "app/api/api_routes.h"

#include "core/text/unicode.h"

namespace pivra {
namespace {

struct MethodRoute {
  std::string_view method;
  ApiRoute route;
};

// allow is written by hand and has to agree with methods, plus HEAD beside GET. count matters
// because unused slots hold an empty method name, which an empty request method would otherwise
// match.
struct PathRoutes {
  std::string_view allow;
  MethodRoute methods[3];
  std::size_t count;
};

constexpr PathRoutes kHealth{"GET,HEAD", {{"GET", ApiRoute::Health}}, 1};
constexpr PathRoutes kActivities{
    "GET,HEAD,POST",
    {{"GET", ApiRoute::ListActivities}, {"POST", ApiRoute::CreateActivity}},
    2};
constexpr PathRoutes kActivity{"GET,HEAD,PATCH,DELETE",
                               {{"GET", ApiRoute::GetActivity},
                                {"PATCH", ApiRoute::UpdateActivity},
                                {"DELETE", ApiRoute::DeleteActivity}},
                               3};
constexpr PathRoutes kEvents{"GET,HEAD", {{"GET", ApiRoute::Events}}, 1};

constexpr std::string_view kActivityPrefix = "/v1/activities/";

const PathRoutes* routes_for_path(std::string_view path, std::string_view& id_segment) {
  if (path == "/v1/health") return &kHealth;
  if (path == "/v1/activities") return &kActivities;
  if (path == "/v1/events") return &kEvents;
  // The strict size comparison keeps an empty id out, so "/v1/activities/" does not count as an
  // activity.
  if (path.size() > kActivityPrefix.size() && path.substr(0, kActivityPrefix.size()) == kActivityPrefix) {
    const std::string_view segment = path.substr(kActivityPrefix.size());
    // A literal slash is refused, while one written as %2F passes, since nothing is decoded yet.
    if (segment.find('/') != std::string_view::npos) return nullptr;
    id_segment = segment;
    return &kActivity;
  }
  return nullptr;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The added rows of `path`, or the 404 / 405 answer.
std::variant<RouteMatch, ApiResponse> match_added_route(std::string_view method, std::string_view path,
                                                        const ApiRouteRows& rows) {
  const bool head = method == "HEAD";
  const std::string_view wanted = head ? std::string_view("GET") : method;
  std::string allow;
  for (const ApiRouteRow& row : rows) {
    if (row.path != path) continue;
    // The match keeps a pointer into rows, so the list must outlive it unchanged.
    if (row.method == wanted) return RouteMatch{ApiRoute::Added, head, {}, &row};
    if (!allow.empty()) allow += ",";
    allow += row.method == "GET" ? "GET,HEAD" : row.method;
  }
  // An empty list is taken to mean that no row has the path; rows for GET and POST would have left
  // "GET,HEAD,POST".
  if (allow.empty()) return empty_response(404);
  ApiResponse refusal = empty_response(405);
  refusal.allow = std::move(allow);
  return refusal;
}

}  // namespace

std::variant<RouteMatch, ApiResponse> match_api_route(std::string_view method,
                                                      std::string_view path,
                                                      const ApiRouteRows& rows) {
  std::string_view id_segment;
  const PathRoutes* routes = routes_for_path(path, id_segment);
  if (routes == nullptr) return match_added_route(method, path, rows);
  const bool head = method == "HEAD";
  const std::string_view wanted = head ? std::string_view("GET") : method;
  for (std::size_t i = 0; i < routes->count; ++i) {
    if (routes->methods[i].method == wanted) {
      return RouteMatch{routes->methods[i].route, head, id_segment};
    }
  }
  ApiResponse refusal = empty_response(405);
  refusal.allow = std::string(routes->allow);
  return refusal;
}

std::string_view target_path(std::string_view target) {
  return target.substr(0, target.find('?'));
}

std::string_view target_query(std::string_view target) {
  const std::size_t mark = target.find('?');
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

std::optional<std::string_view> query_parameter(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      // A name without "=" yields an empty view, the same as "name=", which differs from the
      // nothing returned for an absent name.
      return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    }
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

ApiResponse invalid_query_response(std::string_view reason) {
  return plain_text_response(400, "Failed to deserialize query string: " + std::string(reason));
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: the "%4" at the end of "%zz%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        // With the loop's own step this passes three characters. "%3A" gives 3 * 16 + 10 = 58, a
        // colon. Decoded bytes are not scanned again, so "%2541" becomes "%41".
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

std::optional<std::string> decode_path_segment(std::string_view segment) {
  std::string decoded = percent_decode(segment);
  // The check has to follow decoding, since one character may be spread over several escapes, as
  // in "%E2%9C%93".
  if (!is_valid_utf8(decoded)) return std::nullopt;
  return decoded;
}

ApiResponse invalid_url_response() {
  return plain_text_response(400, "Invalid URL: Cannot parse `id` with value that is not valid UTF-8");
}

}  // namespace pivra
