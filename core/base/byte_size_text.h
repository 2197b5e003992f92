#pragma once

#include <cstdint>
#include <string>

namespace pivra {

// A size for messages: "64 MiB", "8 KiB", "1000 bytes" (whole units only).
std::string byte_size_text(std::uint64_t bytes);

} // namespace pivra
