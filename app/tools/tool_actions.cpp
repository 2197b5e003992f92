/*
 * Carries out the card buttons that need work done. run_tool_actions waits on the broadcast and
 * passes each press on with the store's time; handle_tool_press then reads the card from the store
 * and writes the changed one back.
 */
#include "app/tools/tool_actions.h"

#include <variant>

#include "app/tools/tool_cards.h"

namespace pivra {

void handle_tool_press(ActivityStore& store, const ActionInvoked& press, std::uint64_t now) {
  if (press.activity_id == kStopwatchCardId && press.action_id == kStopwatchStopAction) {
    std::optional<Activity> running = store.get(kStopwatchCardId);
    if (running && running->started_at) upsert_tool_card(store, stopped_stopwatch_card(*running->started_at, now));
    return;
  }
  if (press.activity_id == kTimerCardId && press.action_id == kTimerAddAction) {
    std::optional<Activity> timer = store.get(kTimerCardId);
    if (!timer) return;
    // With 30 seconds left the timer gets 90; one that has already ended gets 60 from the press.
    const std::uint64_t from = timer->ends_at && *timer->ends_at >= now ? *timer->ends_at : now;
    ActivityPatch later;
    later.ends_at = std::optional<std::uint64_t>(from + 60'000);
    (void)store.patch(kTimerCardId, later, false);
  }
}

void run_tool_actions(BroadcastReceiver<ServerEvent> presses, ActivityStore& store) {
  for (;;) {
    Received<ServerEvent> received = presses.recv();
    if (std::holds_alternative<Closed>(received)) return;
    // A lag notice holds no event, so `press` stays null and the loop goes on.
    const auto* event = std::get_if<ServerEvent>(&received);
    const auto* press = event ? std::get_if<ActionInvoked>(event) : nullptr;
    if (press) handle_tool_press(store, *press, store.now());
  }
}

} // namespace pivra
