#include "app/shell/island_commands.h"

#include "app/shell/app_state.h"
#include "app/shell/island_placement.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

CommandResult set_island_rect(CommandCall& call) {
  auto state = call.state<AppState>();
  double x = call.number("x");
  double y = call.number("y");
  double width = call.number("width");
  double height = call.number("height");
  if (call.failed()) return call.refusal();
  set_island_rect_impl(*state->island, x, y, width, height);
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

} // namespace

void register_island_commands(CommandTable& table) {
  table.add("set_island_rect", CommandKind::sync, set_island_rect);
  table.add("island_typing", CommandKind::sync, island_typing);
  table.add("list_monitors", CommandKind::sync, list_monitors);
}

} // namespace pivra
