#pragma once
// The guard process of the reserved strip, seen from both sides: the
// application starts and ends it; the guard waits for the application.

#include <cstdint>
#include <optional>

#include "app/shell/appbar.h"

namespace pivra {

// Starts this very program file (/proc/self/exe) as
// `--appbar-guard <this pid> <window>`, with the null device on its three
// streams and no other descriptor, in a process group of its own (so that
// the end of the application's group leaves it to do its work). Its process
// id, or nothing when it could not be started.
std::optional<int> start_guard_process(AppbarWindowId window);

// Kills the guard and reaps it.
void stop_guard_process(int pid);

// Returns once process `pid` has ended; at once when it cannot be watched
// (it is gone already, or is not ours to watch).
void wait_for_process_end(std::uint32_t pid);

} // namespace pivra
