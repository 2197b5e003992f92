/*
 * Answers the tray panel's command: it reads the action, hides the panel, then follows one branch
 * of a chain that tries the built-in names before the feature rows. Registration moves the rows
 * into a shared constant table, which the stored handler keeps alive.
 */
#include "app/shell/tray_commands.h"

#include <memory>

#include "app/shell/demo_activities.h"
#include "app/shell/emit.h"
#include "app/shell/shell_records.h"
#include "app/shell/show_settings_window.h"
#include "app/shell/tray_panel.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

// Unknown actions ("close", sent when the panel is dismissed) only hide the
// panel.
CommandResult tray_menu_action(CommandCall& call, const TrayActions& actions) {
  auto state = call.state<ShellRecords>();
  std::string action = call.text("action");
  // Checked before anything changes, so a refused call leaves the panel as it was.
  if (call.failed()) return call.refusal();
  App& app = call.app();
  hide_tray_menu(app, now_ms());
  if (action == "demo") {
    start_demo(app, state->activities);
  } else if (action == "tour") {
    emit_tour_start(app);
  } else if (action == "quit") {
    app.exit(0);
  } else if (action == "settings") {
    show_settings_window(app);
  } else if (const TrayAction* row = actions.find(action)) {
    (*row)(app);
  }
  return reply_null();
}

} // namespace

void register_tray_commands(CommandTable& table, TrayActions actions) {
  auto rows = std::make_shared<const TrayActions>(std::move(actions));
  table.add("tray_menu_action", CommandKind::sync,
            [rows](CommandCall& call) { return tray_menu_action(call, *rows); });
}

} // namespace pivra
