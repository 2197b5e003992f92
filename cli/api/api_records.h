#pragma once
// The two small records around the API itself: the endpoint file api.json
// as the tool reads it, and the error body of every refused request.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json_reader.h"

namespace pivra::cli {

// Every key is required; "pid" and "version" are read but not used.
struct ApiInfo {
  std::uint16_t port = 0;
  std::string token;
  std::uint32_t pid = 0;
  std::string version;
  bool operator==(const ApiInfo&) const = default;
};

struct ApiError {
  std::string error;
  std::optional<std::string> field;  // absent or null: none
  bool operator==(const ApiError&) const = default;
};

JsonResult<ApiInfo> read_api_info(const JsonValue& value);
JsonResult<ApiError> read_api_error(const JsonValue& value);

} // namespace pivra::cli
