/*
 * Reads the failure variant back: text() takes the wording from whichever alternative is held, and
 * is_not_running() looks at request errors alone.
 */
#include "cli/commands/cli_error.h"

namespace pivra::cli {

std::string CliError::text() const {
  if (const auto* api = std::get_if<RequestError>(&error)) return api->text();
  if (const auto* usage = std::get_if<UsageError>(&error)) return usage->reason;
  return std::get<std::string>(error);
}

bool CliError::is_not_running() const {
  const auto* api = std::get_if<RequestError>(&error);
  return api != nullptr && api->kind == RequestError::Kind::NotRunning;
}

} // namespace pivra::cli
