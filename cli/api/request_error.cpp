/*
 * Creates failures through one factory per kind and turns them into the sentence the user reads.
 * Only a rejection carries a status; the other factories set it to 0.
 */
#include "cli/api/request_error.h"

#include <fmt/format.h>

namespace pivra::cli {

RequestError RequestError::not_running(std::string detail) { return {Kind::NotRunning, 0, std::move(detail)}; }

RequestError RequestError::rejected(std::uint16_t status, std::string message) {
  return {Kind::Rejected, status, std::move(message)};
}

RequestError RequestError::other(std::string message) { return {Kind::Other, 0, std::move(message)}; }

std::string RequestError::text() const {
  switch (kind) {
    case Kind::NotRunning:
      return fmt::format("Pivra does not seem to be running ({}). Start the Pivra app and try again.", detail);
    case Kind::Rejected:
      return fmt::format("Pivra rejected the request ({}): {}", status, detail);
    case Kind::Other:
      // The message is already a full sentence, so it is returned below without added wording.
      break;
  }
  return detail;
}

} // namespace pivra::cli
