/*
 * Raises two process-wide glibc malloc thresholds; setting either one also ends their automatic
 * adjustment.
 */
#include "core/base/allocator_tuning.h"

#include <malloc.h>

namespace pivra {

void keep_freed_memory_for_reuse() {
  constexpr int kKeptFree = 8 * 1024 * 1024;
  constexpr int kOwnMappingFrom = 4 * 1024 * 1024;
  mallopt(M_TRIM_THRESHOLD, kKeptFree);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
}

} // namespace pivra
