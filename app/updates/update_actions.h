#pragma once
// The task that listens to the store's announcements for presses of the
// update card's "update" button ("Update" and "Try again") and starts the
// download. It waits without holding a thread: each announcement wakes it on
// the thread that published it, where it only starts the download's thread.

#include <memory>

#include "app/shell/app.h"
#include "app/updates/update_state.h"

namespace pivra {

// Subscribes now; runs until the store's channel closes or the application
// ends. A receiver that fell behind carries on with the next announcement.
void run_update_actions(const AppHandle& app, std::shared_ptr<UpdateState> state);

} // namespace pivra
