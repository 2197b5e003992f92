#include "app/api/json_body.h"

namespace pivra {

JsonRejection json_body_rejection(const JsonError& error) {
  const auto kind = error.kind == JsonErrorKind::data ? JsonRejectionKind::DataError
                                                      : JsonRejectionKind::SyntaxError;
  // The field's path leads the message when the fault lies inside the record.
  std::string message = error.path.empty() ? error.text() : error.path + ": " + error.text();
  return JsonRejection{kind, std::move(message)};
}

}  // namespace pivra
