#pragma once
// Result lines of the commands on standard output, each flushed at once so
// that a reader at the other end of a pipe sees it as soon as it is made.

#include <string_view>

namespace pivra::cli {

// Writes `text` and a line break; false when standard output is gone.
bool print_line(std::string_view text);

} // namespace pivra::cli
