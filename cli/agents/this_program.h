#pragma once
// Where the running `pivra` is, so that what it writes for later (hook
// entries, shell integrations) runs this very program without PATH.

#include <string>

#include "core/base/result.h"

namespace pivra::cli {

// The absolute path of the running program, symbolic links resolved.
Result<std::string> this_program_path();

} // namespace pivra::cli
