#include "app/shell/drawing_mode.h"

namespace pivra {

std::atomic<bool>& drawing_mode() {
  static std::atomic<bool> on{false};
  return on;
}

} // namespace pivra
