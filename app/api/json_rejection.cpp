/*
 * Turns a refused JSON body into an error response: the kind picks the status and the fixed lead
 * text, and the rejection's message follows it, except for a missing content type, whose text is
 * complete alone.
 */
#include "app/api/json_rejection.h"

#include <fmt/format.h>

namespace pivra {

ApiResponse json_rejection_response(const JsonRejection& rejection) {
  switch (rejection.kind) {
    case JsonRejectionKind::MissingJsonContentType:
      return api_error(415, "Expected request with `Content-Type: application/json`");
    case JsonRejectionKind::BodyTooLarge:
      return api_error(413, fmt::format("Failed to buffer the request body: {}", rejection.message));
    case JsonRejectionKind::BodyUnreadable:
      return api_error(400, fmt::format("Failed to buffer the request body: {}", rejection.message));
    case JsonRejectionKind::SyntaxError:
      return api_error(400,
                       fmt::format("Failed to parse the request body as JSON: {}", rejection.message));
    case JsonRejectionKind::DataError:
      return api_error(422, fmt::format("Failed to deserialize the JSON body into the target type: {}",
                                        rejection.message));
  }
  // Reached only with a value outside the enumerators, as each case above returns.
  return api_error(400, rejection.message);
}

}  // namespace pivra
