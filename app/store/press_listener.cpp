/*
 * Hands button presses from the store's broadcast to a handler. wait_for_next arms the receiver,
 * its callback posts a drain, and drain reads until Empty, then arms again; Closed ends the cycle.
 */
#include "app/store/press_listener.h"

#include <variant>

namespace pivra {
namespace {

void wait_for_next(const std::shared_ptr<PressListener>& listener);

void drain(const std::shared_ptr<PressListener>& listener) {
  for (;;) {
    Received<ServerEvent> received = listener->receiver.try_recv();
    if (std::holds_alternative<Closed>(received)) return;
    if (std::holds_alternative<Empty>(received)) break;
    const auto* event = std::get_if<ServerEvent>(&received);
    // Lagged falls through here with a null event, so the loop goes on reading.
    if (const auto* press = event ? std::get_if<ActionInvoked>(event) : nullptr) listener->on_press(*press);
  }
  wait_for_next(listener);
}

void wait_for_next(const std::shared_ptr<PressListener>& listener) {
  // A strong pointer would let the callback keep the listener alive.
  std::weak_ptr<PressListener> weak = listener;
  listener->receiver.on_ready([weak] {
    std::shared_ptr<PressListener> held = weak.lock();
    if (!held) return;
    held->post([weak] {
      if (std::shared_ptr<PressListener> again = weak.lock()) drain(again);
    });
  });
}

} // namespace

std::shared_ptr<PressListener> listen_for_presses(ActivityStore& store, PressHandler on_press, PostTask post) {
  auto listener = std::make_shared<PressListener>(PressListener{std::move(on_press), std::move(post), store.subscribe()});
  wait_for_next(listener);
  return listener;
}

} // namespace pivra
