#include "app/shell/tray_commands.h"

#include "app/phone/clipboard_to_phone.h"
#include "app/phone/phone_ring.h"
#include "app/focus/usage_report.h"
#include "app/shell/app_state.h"
#include "app/shell/demo_activities.h"
#include "app/shell/emit.h"
#include "app/shell/show_settings_window.h"
#include "app/shell/tray_panel.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

// Unknown actions ("close", sent when the panel is dismissed) only hide the
// panel. A refused focus start is shown nowhere; the phone's failures show
// as note cards. The phone actions read the clipboard and the phone's
// state off the windowing thread.
CommandResult tray_menu_action(CommandCall& call) {
  auto state = call.state<AppState>();
  std::string action = call.text("action");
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
  } else if (action == "focus_start" && state->focus) {
    (void)state->focus->start_focus_session({});
  } else if (action == "focus_stop" && state->focus) {
    state->focus->stop_focus_session();
  } else if (action == "phone_ring" && state->phone) {
    app.runtime().spawn_blocking([hub = state->phone] { (void)ring_phone(hub); });
  } else if (action == "phone_send_clipboard" && state->phone) {
    app.runtime().spawn_blocking(
        [hub = state->phone, clipboard = state->clipboard] { (void)send_clipboard_to_phone(hub, clipboard.get()); });
  } else if (action == "summary" && state->focus) {
    build_usage_summary(*state->focus);
  }
  return reply_null();
}

} // namespace

void register_tray_commands(CommandTable& table) {
  table.add("tray_menu_action", CommandKind::sync, tray_menu_action);
}

} // namespace pivra
