#pragma once
// The route table of the local API: which handler a method and path reach
// (the API's own routes, then the rows features added), and the 404 and 405
// answers for everything else.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/api/api_response.h"
#include "app/api/api_route_rows.h"

namespace pivra {

enum class ApiRoute {
  Health,
  ListActivities,
  CreateActivity,
  GetActivity,
  UpdateActivity,
  DeleteActivity,
  Events,
  Added,  // a feature's row
};

struct RouteMatch {
  ApiRoute route;
  bool head = false;            // a HEAD request served by a GET route: no body
  std::string_view id_segment;  // the raw {id} segment, still percent-encoded
  const ApiRouteRow* row = nullptr;  // Added: the row, one of those matched against
};

// The route for a method and a path (the request target without its query),
// or the 404 / 405 answer. Paths match exactly.
std::variant<RouteMatch, ApiResponse> match_api_route(std::string_view method,
                                                      std::string_view path,
                                                      const ApiRouteRows& rows = {});

// The path of a request target: everything before the first "?".
std::string_view target_path(std::string_view target);
// The query of a request target: everything after the first "?", or empty.
std::string_view target_query(std::string_view target);

// The raw value of the first `name=value` pair of a query, or nothing.
std::optional<std::string_view> query_parameter(std::string_view query, std::string_view name);

// The plain-text 400 for a query that cannot be read: "Failed to deserialize
// query string: {reason}".
ApiResponse invalid_query_response(std::string_view reason);

// "%XX" as the byte XX; an escape that is not two hexadecimal digits stays
// as it is. The result may be any bytes.
std::string percent_decode(std::string_view text);

// Percent-decodes one path segment; invalid escapes stay as they are.
// Nothing when the result is not valid UTF-8.
std::optional<std::string> decode_path_segment(std::string_view segment);

// The plain-text 400 for a segment that does not decode to UTF-8.
ApiResponse invalid_url_response();

}  // namespace pivra
