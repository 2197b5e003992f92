#pragma once
// The phone link's buttons on the tray panel: phone_ring and
// phone_send_clipboard. They read the clipboard and the phone's state off
// the windowing thread; their failures show as note cards.

#include "app/shell/tray_actions.h"

namespace pivra {

void register_phone_tray_actions(TrayActions& actions);

} // namespace pivra
