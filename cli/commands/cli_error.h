#pragma once
// The one failure type of every subcommand. The entry prints it as
// "pivra: {}" and ends with 3 when the desktop program is not running, else 1;
// a value of the command line that a handler could not take is a usage error
// (the entry shows it as the parser does, and ends with 2).

#include "cli/api/request_error.h"
#include "core/base/result.h"

#include <cstdint>
#include <string>
#include <variant>

namespace pivra::cli {

// A value of the command line that only the handler could read.
struct UsageError {
  std::string command;  // the subcommand, e.g. "focus"
  std::string arg;      // the argument's id in the command table
  std::string reason;

  bool operator==(const UsageError&) const = default;
};

struct CliError {
  // Api (a call to the local API failed), Message (already worded for the
  // user) or a usage error.
  std::variant<RequestError, std::string, UsageError> error;

  // API failures pass through a handler unchanged.
  CliError(RequestError api) : error(std::move(api)) {}
  static CliError message(std::string text) { return CliError(std::move(text)); }
  static CliError usage(std::string command, std::string arg, std::string reason) {
    return CliError(UsageError{std::move(command), std::move(arg), std::move(reason)});
  }

  std::string text() const;
  bool is_not_running() const;
  const UsageError* usage_error() const { return std::get_if<UsageError>(&error); }

  bool operator==(const CliError&) const = default;

 private:
  explicit CliError(std::string text) : error(std::move(text)) {}
  explicit CliError(UsageError usage) : error(std::move(usage)) {}
};

// A handler's exit code (0 to 255) or its failure.
using HandlerResult = Result<std::uint32_t, CliError>;

} // namespace pivra::cli
