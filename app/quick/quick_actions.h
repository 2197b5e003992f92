#pragma once
// "Copy text" on the screenshot card: the thread "pivra-quick-actions"
// waits for that press and starts "pivra-ocr", which reads the newest
// screenshot's text.

#include <memory>

#include "app/quick/quick_state.h"
#include "app/store/broadcast.h"

namespace pivra {

// Runs until the broadcast closes.
void run_quick_actions(BroadcastReceiver<ServerEvent> presses, std::shared_ptr<QuickState> quick);

// The text reader's card for the newest PNG of the screenshots folder; the
// text goes on the clipboard.
ActivityInput read_screenshot_text(QuickState& quick);

} // namespace pivra
