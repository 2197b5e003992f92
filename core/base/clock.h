#pragma once
#include <chrono>
#include <cstdint>

namespace pivra {

// Wall-clock milliseconds since the Unix epoch; every timestamp of the system
// comes from here. A clock set before 1970 gives 0.
std::uint64_t now_ms();

// The same conversion for a given instant.
std::uint64_t epoch_ms(std::chrono::system_clock::time_point instant);

} // namespace pivra
