#pragma once
// The focus coach's buttons on the tray panel: focus_start, focus_stop and
// summary (today's screen-time card). A refused focus start is shown nowhere.

#include "app/shell/tray_actions.h"

namespace pivra {

void register_focus_tray_actions(TrayActions& actions);

} // namespace pivra
