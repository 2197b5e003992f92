/*
 * Writes the flags as one JSON object; fmt prints each bool as true or false.
 */
#include "app/tools/tools_status.h"

#include <fmt/format.h>

namespace pivra {

std::string tools_status_json(const ToolsStatus& status) {
  return fmt::format(R"({{"keep_awake":{},"dnd":{},"picking":{},"snipping":{}}})", status.keep_awake, status.dnd,
                     status.picking, status.snipping);
}

} // namespace pivra
