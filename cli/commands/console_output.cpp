/*
 * Writes one result line and flushes it; the flush runs even after a failed write.
 */
#include "cli/commands/console_output.h"

#include <cstdio>

namespace pivra::cli {

bool print_line(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fputc('\n', stdout) != EOF;
  return std::fflush(stdout) == 0 && written;
}

} // namespace pivra::cli
