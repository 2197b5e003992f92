#pragma once
// The shortcut thread, "pivra-hotkey": it owns the key grab and serves its
// queue. Each posted message registers the wanted shortcut anew and reports
// the status; each press of the shortcut calls the toggle callback. Both
// callbacks run on this thread.

#include <functional>
#include <memory>

#include "app/hotkey/hotkey_state.h"
#include "app/hotkey/key_grabber.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kHotkeyThreadName = "pivra-hotkey";
inline constexpr std::string_view kHotkeyThreadFailedLine = "[pivra] could not start the hotkey thread: {}";
inline constexpr std::string_view kHotkeyTaken = "{} is already used by another app or by the desktop. Pick another shortcut.";

struct HotkeyCallbacks {
  std::function<void()> toggle;
  std::function<void(const HotkeyStatus&)> status;
};

// What the thread does for one message: lets go of the registered
// combination, then registers what is wanted now (unless paused or empty)
// and publishes the status.
void reregister_hotkey(HotkeyState& state, KeyGrabber& grabber, const HotkeyCallbacks& callbacks);

// The thread's loop, until its queue says quit. Key events are handled
// before messages that arrived with them.
void run_hotkey_loop(HotkeyState& state, HotkeyQueue& queue, KeyGrabber& grabber, const HotkeyCallbacks& callbacks);

using OpenKeyGrabber = std::function<Result<std::unique_ptr<KeyGrabber>>()>;

// Creates the queue and the grabber (its X connection) on the calling thread,
// then starts "pivra-hotkey" and waits for it to report its id, which it
// does before anything else. An error when any of them fails.
Result<HotkeyRecord> start_hotkey_thread(std::shared_ptr<HotkeyState> state, HotkeyCallbacks callbacks,
                                         const OpenKeyGrabber& open_grabber);

} // namespace pivra
