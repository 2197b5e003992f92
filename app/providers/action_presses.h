#pragma once
// Button presses for a provider's own cards. A provider subscribes to the
// store's broadcast when its thread starts and drains it without blocking at
// the start of every pass: presses on cards of its source go to its handler,
// everything else (other events, other sources, lag notices) is dropped.

#include <functional>
#include <string_view>

#include "app/store/broadcast.h"
#include "core/activity/activity.h"

namespace pivra {

enum class Drained { empty, closed };

using PressHandler = std::function<void(const ActionInvoked& press)>;

// Reads until nothing is waiting (empty) or the broadcast has closed, which
// ends the provider's thread. Presses are matched on the card's source.
Drained drain_presses(BroadcastReceiver<ServerEvent>& presses, std::string_view source, const PressHandler& on_press);

} // namespace pivra
