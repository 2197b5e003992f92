#include "app/shell/island_commands.h"

#include <algorithm>
#include <cmath>

#include "app/shell/island_placement.h"
#include "app/shell/shell_records.h"
#include "app/shell/window_size_limit.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

// The pill as the window shows it: corners rounded by the radii the page
// gives (clockwise from the top left), each at most half the shorter side.
// No pill shows nothing of the window.
VisibleShape pill_shape(const PillRect& pill, const std::optional<std::vector<double>>& radii) {
  if (!pill.valid) return VisibleShape{};
  VisibleShape shape{pill.x, pill.y, pill.width, pill.height, {0, 0, 0, 0}};
  const double most = std::min(pill.width, pill.height) / 2;
  for (std::size_t i = 0; radii && i < 4 && i < radii->size(); ++i) {
    const double r = (*radii)[i];
    shape.radii[i] = std::isfinite(r) ? std::clamp(r, 0.0, most) : 0.0;
  }
  return shape;
}

CommandResult set_island_rect(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  double x = call.number("x");
  double y = call.number("y");
  double width = call.number("width");
  double height = call.number("height");
  std::optional<std::vector<double>> radii = call.optional_numbers("radii");
  if (call.failed()) return call.refusal();
  // A pill larger than the monitors could never show, and cutting the window
  // to it would hold the windowing thread for a while. A rectangle that is
  // no rectangle (negative or not finite) still means no pill.
  const bool a_rectangle = std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0;
  if (a_rectangle) {
    const WindowSizeLimit limit = window_size_limit(call.app().shell(), ISLAND_WINDOW);
    if (auto refused = refuse_window_size(call.command(), width, height, limit, 0)) return *refused;
  }
  set_island_rect_impl(*state->island, x, y, width, height);
  call.app().shell().set_visible_shape(ISLAND_WINDOW, pill_shape(state->island->pill(), radii));
  return reply_null();
}

CommandResult island_typing(CommandCall& call) {
  bool typing = call.boolean("typing");
  bool restore = call.boolean("restore");
  if (call.failed()) return call.refusal();
  if (typing) {
    start_island_typing(call.app());
  } else {
    end_island_typing(call.app(), restore);
  }
  return reply_null();
}

CommandResult list_monitors(CommandCall& call) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  if (auto monitors = call.app().shell().monitors(ISLAND_WINDOW)) {
    for (const Monitor& monitor : *monitors) {
      if (monitor.name) names.push_back(*monitor.name);
    }
  }
  return reply_json_text(names.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The monitors as the settings offer them: the name stored in `monitor` and
// what a person reads for it. Two that read the same are told apart by name.
CommandResult describe_monitors(CommandCall& call) {
  std::vector<std::pair<std::string, std::string>> named;
  if (auto monitors = call.app().shell().monitors(ISLAND_WINDOW)) {
    for (const Monitor& monitor : *monitors) {
      if (monitor.name) named.emplace_back(*monitor.name, monitor.description.value_or(*monitor.name));
    }
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [name, description] : named) {
    const bool shared = std::count_if(named.begin(), named.end(), [&](const auto& other) {
                          return other.second == description;
                        }) > 1;
    list.push_back({{"name", name}, {"label", shared ? description + " (" + name + ")" : description}});
  }
  return reply_json_text(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace

void register_island_commands(CommandTable& table) {
  table.add("set_island_rect", CommandKind::sync, set_island_rect);
  table.add("island_typing", CommandKind::sync, island_typing);
  table.add("list_monitors", CommandKind::sync, list_monitors);
  table.add("describe_monitors", CommandKind::sync, describe_monitors);
}

} // namespace pivra
