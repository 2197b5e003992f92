#pragma once
// Readable test failure output for the client's records.

#include <ostream>

#include "cli/api/request_error.h"

namespace pivra::cli {

inline void PrintTo(const RequestError& error, std::ostream* out) {
  *out << static_cast<int>(error.kind) << " " << error.text();
}

} // namespace pivra::cli
