/*
 * Hashes the text byte by byte, then writes the hash from its lowest four bits leftwards, so
 * leading zeros stay and the length is fixed.
 */
#include "core/base/stable_id.h"

#include <cstdint>

namespace pivra {

std::string stable_id(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // Without the cast, a byte above 0x7f could be sign-extended and flip the upper bits where
        // char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[hash & 0xf];
        hash >>= 4;
    }
    return out;
}

} // namespace pivra
