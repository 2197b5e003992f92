#include "core/base/os_error.h"

#include <cstring>

#include <fmt/format.h>

namespace pivra {

std::string os_error_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

} // namespace pivra
