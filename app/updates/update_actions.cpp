#include "app/updates/update_actions.h"

#include "app/store/press_listener.h"
#include "app/updates/update_cards.h"
#include "app/updates/update_download.h"

namespace pivra {
namespace {

// Kept in the application's state table under its own type.
struct UpdateActionTask {
  std::shared_ptr<PressListener> listener;
};

} // namespace

// Starting a download only starts its thread, so presses are handled on the
// publishing thread itself.
void run_update_actions(const AppHandle& app, std::shared_ptr<UpdateState> state) {
  ActivityStore& store = *state->store;
  app->states().manage(std::make_shared<UpdateActionTask>(listen_for_presses(store, [state](const ActionInvoked& press) {
    if (press.source == kUpdateCardId && press.action_id == kUpdateActionId) start_update_download(state);
  })));
}

} // namespace pivra
