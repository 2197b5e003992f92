/*
 * Formats errno values through strerror; the numbered form is built on the plain one.
 */
#include "core/base/os_error.h"

#include <cstring>

#include <fmt/format.h>

namespace pivra {

std::string os_error_text(int code) { return fmt::format("{} (os error {})", os_error_words(code), code); }

std::string os_error_words(int code) { return std::strerror(code); }

} // namespace pivra
