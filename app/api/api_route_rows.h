#pragma once
// Routes a feature adds to the local API beside the API's own: an exact path
// and a method with the handler that answers it. A GET row answers HEAD too
// (without the body); the path's other methods get 405, their Allow listing
// the rows' methods in the order added.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/api/api_response.h"

namespace pivra {

struct ApiRouteRow {
  std::string path;
  std::string method;
  // The server checks the JSON content type and reads the body before the handler runs.
  bool reads_body = false;
  // `body` is the whole request body for a row that reads one. Runs on a
  // serving thread.
  std::function<ApiResponse(std::string_view query, std::string_view body)> handle;
};

using ApiRouteRows = std::vector<ApiRouteRow>;

} // namespace pivra
