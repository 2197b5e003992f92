#pragma once
// How the process's memory allocator hands back freed memory. By default it
// returns the top of a heap to the system as soon as 128 KiB are free, and
// moves the threshold for separate mappings as it goes; a connection that
// takes and frees a few 60 KiB buffers per message then pays for fresh pages
// (page faults, and on some machines a flush of every core's address cache)
// on each one. Keeping up to a few MiB of freed memory for reuse makes that
// churn cheap; the memory held stays bounded by the largest burst.

namespace pivra {

// Call once at the start of main, before threads start.
void keep_freed_memory_for_reuse();

} // namespace pivra
