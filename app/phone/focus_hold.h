#pragma once
// What a focus session may hold back of the phone's cards: ordinary
// notifications are counted and kept off the island while it runs; codes,
// money, calls, urgent cards and a delivery at the door always show.

#include <functional>
#include <string_view>

#include "app/phone/phone_hub.h"

namespace pivra {

// The focus side's answer for a card that may be held: true when a session
// runs (and holding is on) and the card was counted under `app`.
using FocusHold = std::function<bool(std::string_view card_id, std::string_view app)>;

// The hub's notification hook over `hold`.
NotificationHook hold_during_focus(FocusHold hold);

} // namespace pivra
