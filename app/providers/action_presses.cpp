/*
 * Takes waiting messages one at a time and calls the handler on the caller's thread for each
 * matching press, until the receiver reports that it is empty or closed.
 */
#include "app/providers/action_presses.h"

#include <variant>

namespace pivra {

Drained drain_presses(BroadcastReceiver<ServerEvent>& presses, std::string_view source, const PressHandler& on_press) {
  for (;;) {
    Received<SharedMessage<ServerEvent>> received = presses.try_recv_shared();
    if (std::holds_alternative<Empty>(received)) return Drained::empty;
    if (std::holds_alternative<Closed>(received)) return Drained::closed;
    auto* message = std::get_if<SharedMessage<ServerEvent>>(&received);
    if (!message) continue;  // lagged: the oldest held message comes next
    // Points into the shared message, which `received` keeps alive until the handler returns.
    const auto* press = std::get_if<ActionInvoked>(message->message.get());
    if (press && press->source == source) on_press(*press);
  }
}

} // namespace pivra
