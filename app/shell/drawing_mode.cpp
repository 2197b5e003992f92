/*
 * Holds the process's one DrawingFlags, built on the first call.
 */
#include "app/shell/drawing_mode.h"

namespace pivra {

DrawingFlags& drawing_flags() {
  static DrawingFlags flags;
  return flags;
}

} // namespace pivra
