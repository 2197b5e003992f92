/*
 * Reads each record key by key with a JsonObjectReader, whose finish returns either the filled
 * record or the error.
 */
#include "cli/api/api_records.h"

#include <array>

namespace pivra::cli {
namespace {

constexpr std::array<std::string_view, 4> kInfoKeys{"port", "token", "pid", "version"};
constexpr std::array<std::string_view, 2> kErrorKeys{"error", "field"};

} // namespace

JsonResult<ApiInfo> read_api_info(const JsonValue& value) {
  JsonObjectReader r(value, "struct ApiInfo", kInfoKeys, UnknownKeys::skip);
  ApiInfo info;
  // The 0 is only a filler for a missing or bad key: finish then returns the error, not the
  // record.
  info.port = r.get("port", Need::required, read_u16).value_or(0);
  info.token = r.get("token", Need::required, read_string).value_or("");
  info.pid = r.get("pid", Need::required, read_u32).value_or(0);
  info.version = r.get("version", Need::required, read_string).value_or("");
  return r.finish(std::move(info));
}

JsonResult<ApiError> read_api_error(const JsonValue& value) {
  JsonObjectReader r(value, "struct ApiError", kErrorKeys, UnknownKeys::skip);
  ApiError error;
  error.error = r.get("error", Need::required, read_string).value_or("");
  // An optional key, so a body holding just "error" reads too, with no field set.
  error.field = r.get("field", Need::optional, read_string);
  return r.finish(std::move(error));
}

} // namespace pivra::cli
