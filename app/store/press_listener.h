#pragma once
// Listening for button presses without holding a thread: each announcement
// of the store wakes the listener on the thread that published it, which
// hands the reading of what arrived to `post` (at once, or to a pool when
// handling a press may wait). Lags are passed over; the listener stops when
// the broadcast closes.

#include <functional>
#include <memory>

#include "app/store/activity_store.h"

namespace pivra {

using PressHandler = std::function<void(const ActionInvoked& press)>;
using PostTask = std::function<void(std::function<void()>)>;

struct PressListener {
  PressHandler on_press;
  PostTask post;
  BroadcastReceiver<ServerEvent> receiver;
};

// Subscribes now. The callbacks hold the listener weakly: it handles
// presses as long as the caller keeps it (usually the application's state
// table).
std::shared_ptr<PressListener> listen_for_presses(ActivityStore& store, PressHandler on_press,
                                                  PostTask post = [](std::function<void()> task) { task(); });

} // namespace pivra
