/*
 * Reads the `/proc/self/exe` link through an error code; a failed read returns the system's
 * message as the Error.
 */
#include "cli/agents/this_program.h"

#include <filesystem>

#include "core/text/unicode.h"

namespace pivra::cli {

Result<std::string> this_program_path() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{ec.message()};
  return sanitize_utf8(self.string());
}

} // namespace pivra::cli
