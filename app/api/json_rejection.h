#pragma once
// Refusals of a JSON request body, before its handler runs.

#include <string>

#include "app/api/api_response.h"

namespace pivra {

enum class JsonRejectionKind {
  MissingJsonContentType,  // 415
  BodyTooLarge,            // 413
  BodyUnreadable,          // 400
  SyntaxError,             // 400: not exactly one well-formed JSON value
  DataError,               // 422: well-formed JSON of the wrong shape
};

struct JsonRejection {
  JsonRejectionKind kind;
  std::string message;  // the reader's message; unused for a missing content type
};

// {"error": the rejection's text} with its status; never a field.
ApiResponse json_rejection_response(const JsonRejection& rejection);

}  // namespace pivra
