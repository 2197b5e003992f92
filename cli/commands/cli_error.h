#pragma once
// The one failure type of every subcommand. The entry prints it as
// "pivra: {}" and ends with 3 when the desktop program is not running, else 1.

#include "cli/api/request_error.h"
#include "core/base/result.h"

#include <cstdint>
#include <string>
#include <variant>

namespace pivra::cli {

struct CliError {
  // Api (a call to the local API failed) or Message (already worded for the user).
  std::variant<RequestError, std::string> error;

  // API failures pass through a handler unchanged.
  CliError(RequestError api) : error(std::move(api)) {}
  static CliError message(std::string text) { return CliError(std::move(text)); }

  std::string text() const;
  bool is_not_running() const;

  bool operator==(const CliError&) const = default;

 private:
  explicit CliError(std::string text) : error(std::move(text)) {}
};

// A handler's exit code (0 to 255) or its failure.
using HandlerResult = Result<std::uint32_t, CliError>;

} // namespace pivra::cli
