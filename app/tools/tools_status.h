#pragma once
// The four on/off flags of the quick tools that the pages show: the reply of
// get_tools, set_keep_awake and set_dnd and the payload of "tools". None is
// stored in a file; all are off at start.

#include <string>
#include <string_view>

namespace pivra {

inline constexpr std::string_view kToolsEvent = "tools";

struct ToolsStatus {
  bool keep_awake = false;
  bool dnd = false;
  bool picking = false;
  bool snipping = false;

  bool operator==(const ToolsStatus&) const = default;
};

// {"keep_awake":…,"dnd":…,"picking":…,"snipping":…}, keys in that order.
std::string tools_status_json(const ToolsStatus& status);

} // namespace pivra
