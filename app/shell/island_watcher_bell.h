#pragma once
// While the desktop is quiet the island watcher waits instead of ticking.
// The application rings this bell whenever it changes something the
// watcher's rules read (settings, typing mode, drawing mode, the pill, the
// island's place), so that the watcher looks again at once.

namespace pivra {

void ring_island_watcher();
// Readable from a ring until the next take_island_watcher_ring(); -1 when
// the process could not make one (the watcher then never waits).
int island_watcher_bell_fd();
// True when rung since the last call.
bool take_island_watcher_ring();

} // namespace pivra
