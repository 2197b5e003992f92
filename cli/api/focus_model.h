#pragma once
// The focus and usage records of the local API as the command-line tool
// reads them (core/focus), and the body of a focus start.

#include <string>

#include "core/focus/focus_json.h"
#include "core/focus/focus_records.h"

namespace pivra::cli {

// Compact: {"minutes":25,"label":"x","kind":"focus"}; nothing set gives {}.
std::string write_focus_start_json(const FocusStartRequest& request);

} // namespace pivra::cli
