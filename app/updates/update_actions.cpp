#include "app/updates/update_actions.h"

#include <variant>

#include "app/updates/update_cards.h"
#include "app/updates/update_download.h"

namespace pivra {
namespace {

struct ActionListener {
  std::shared_ptr<UpdateState> state;
  BroadcastReceiver<ServerEvent> receiver;
};

void wait_for_next(const std::shared_ptr<ActionListener>& listener);

// Handles everything that has arrived, then waits again. Starting a download
// only starts its thread, so this never holds up the publishing thread it
// runs on.
void drain(const std::shared_ptr<ActionListener>& listener) {
  for (;;) {
    Received<ServerEvent> received = listener->receiver.try_recv();
    if (std::holds_alternative<Closed>(received)) return;
    if (std::holds_alternative<Empty>(received)) break;
    const auto* event = std::get_if<ServerEvent>(&received);
    const auto* press = event ? std::get_if<ActionInvoked>(event) : nullptr;
    if (press && press->source == kUpdateCardId && press->action_id == kUpdateActionId) {
      start_update_download(listener->state);
    }
  }
  wait_for_next(listener);
}

// The callback holds the listener weakly; the application's state table
// owns it, so nothing is left waiting once the application has gone.
void wait_for_next(const std::shared_ptr<ActionListener>& listener) {
  std::weak_ptr<ActionListener> weak = listener;
  listener->receiver.on_ready([weak] {
    if (std::shared_ptr<ActionListener> held = weak.lock()) drain(held);
  });
}

} // namespace

void run_update_actions(const AppHandle& app, std::shared_ptr<UpdateState> state) {
  BroadcastReceiver<ServerEvent> receiver = state->store->subscribe();
  auto listener = std::make_shared<ActionListener>(ActionListener{std::move(state), std::move(receiver)});
  app->states().manage(listener);
  wait_for_next(listener);
}

} // namespace pivra
