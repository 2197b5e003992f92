#pragma once
// The buttons of the timer and stopwatch cards that do not simply dismiss:
// "+1 min" adds a minute (a timer that has run out restarts its minute from
// the press) and "Stop" turns the stopwatch into its stopped card.

#include <cstdint>

#include "app/store/activity_store.h"
#include "core/activity/activity.h"

namespace pivra {

// Acts on one press; presses of other cards and buttons are ignored.
void handle_tool_press(ActivityStore& store, const ActionInvoked& press, std::uint64_t now);

// The body of "pivra-tool-actions": every press announced on `presses`
// until the broadcast closes; lag is skipped over.
void run_tool_actions(BroadcastReceiver<ServerEvent> presses, ActivityStore& store);

} // namespace pivra
