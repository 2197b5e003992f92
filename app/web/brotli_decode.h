#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace pivra {

// Decompresses one complete Brotli stream whose plain size is known; nothing when the stream is
// damaged or does not decode to exactly that size.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream, std::size_t plain_size);

}  // namespace pivra
