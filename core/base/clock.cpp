/*
 * Turns wall-clock time into unsigned Unix milliseconds, cutting off any fraction.
 */
#include "core/base/clock.h"

namespace pivra {

std::uint64_t epoch_ms(std::chrono::system_clock::time_point instant) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    // A negative count would wrap to a huge value in the cast.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t now_ms() { return epoch_ms(std::chrono::system_clock::now()); }

} // namespace pivra
