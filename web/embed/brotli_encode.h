#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pivra {

// One complete Brotli stream holding `plain`, at the highest quality (this runs at build time).
std::optional<std::string> brotli_compress(std::string_view plain);

}  // namespace pivra
