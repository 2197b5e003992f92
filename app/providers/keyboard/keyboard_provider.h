#pragma once
// The thread "pivra-keyboard": shows the card "pivra.keyboard" when Caps
// Lock or Num Lock is switched and when the input language changes within
// one window. It waits on the keyboard's events and reads once 120 ms after
// the last of a burst, so a focus change and the layout switch a desktop
// makes for it are one reading (a different window: no language card).
// With the feature off it keeps reading, so nothing shows later.

#include <chrono>

#include "app/providers/keyboard/keyboard_source.h"
#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kKeyboardSettle{120};

// The provider's loop over any source; never returns.
[[noreturn]] void run_keyboard_loop(const ProviderContext& context, KeyboardSource& source, ProviderWait& waits);

// Blocks until the provider's wake-up or the source's descriptor is
// readable, or the deadline passes.
void wait_for_keyboard(const KeyboardSource& source, int wake_fd, std::optional<SteadyTime> deadline);

// The thread body: XKB on the X display.
void run_keyboard_provider(ProviderContext context);

} // namespace pivra
