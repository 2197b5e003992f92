/*
 * Builds the start failure's text around a varying detail.
 */
#include "app/memos/memo_capture.h"

#include <fmt/format.h>

namespace pivra {

// An empty detail still leaves "()" before the full stop.
std::string microphone_start_text(std::string_view detail) {
  return fmt::format("The microphone couldn't start ({}).", detail);
}

} // namespace pivra
