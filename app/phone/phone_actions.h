#pragma once
// Presses on the phone's cards: Stop, Dismiss on phone, Decline, Copy code,
// and the file buttons (Open, Show in folder, Cancel). The action task hears
// every press the store announces and handles those of "pivra.phone" cards.

#include <memory>

#include "app/phone/phone_hub.h"
#include "app/store/press_listener.h"
#include "core/activity/activity.h"

namespace pivra {

// What one press on a phone card does. A card whose target is gone, or a
// phone that is no longer connected, does nothing; the store removes the
// card itself when the button dismisses it.
void handle_phone_action(PhoneHub& hub, const ActionInvoked& press);

// Listens to the store's announcements until the broadcast closes; presses
// on phone cards are handled through `post` (the application's blocking
// pool: copying to the clipboard and opening a file may wait on other
// programs). The caller keeps the listener (the application's state table).
struct PhoneActionTask {
  std::shared_ptr<PressListener> listener;
};
std::shared_ptr<PhoneActionTask> run_phone_actions(std::shared_ptr<PhoneHub> hub, PostTask post);

} // namespace pivra
