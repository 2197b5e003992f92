/*
 * Picks the largest unit that divides the size exactly: 65536 gives "64 KiB", but 1536 stays "1536
 * bytes".
 */
#include "core/base/byte_size_text.h"

#include <fmt/format.h>

namespace pivra {

std::string byte_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kib = 1024;
  constexpr std::uint64_t mib = 1024 * kib;
  // The lower bound keeps 0, which any unit divides, as "0 bytes".
  if (bytes >= mib && bytes % mib == 0) return fmt::format("{} MiB", bytes / mib);
  if (bytes >= kib && bytes % kib == 0) return fmt::format("{} KiB", bytes / kib);
  return fmt::format("{} bytes", bytes);
}

} // namespace pivra
