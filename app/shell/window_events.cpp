#include "app/shell/window_events.h"

#include "app/web/window_defs.h"

namespace pivra {

void on_window_event(App& app, WindowEvent& event) {
  if (event.kind == WindowEvent::Kind::close_requested && event.label == SETTINGS_WINDOW) {
    event.prevent_close = true;
    app.shell().window_op(SETTINGS_WINDOW, WindowOp::hide);
  }
}

} // namespace pivra
