/*
 * Runs the shortcut thread's work, from messages and key events to callback calls.
 * start_hotkey_thread hands the queue and grabber to a detached thread, whose loop calls
 * reregister_hotkey for each message taken. The state is shared with the holder of the returned
 * record; wanted and status have separate locks, and neither is held during a grab or callback.
 */
#include "app/hotkey/hotkey_thread.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <future>

#include <fmt/format.h>

#include "core/base/named_thread.h"

namespace pivra {

void reregister_hotkey(HotkeyState& state, KeyGrabber& grabber, const HotkeyCallbacks& callbacks) {
  // Letting go comes first, so the old combination is dropped even when the new one is paused,
  // empty or unparsable.
  grabber.release();
  HotkeyWanted wanted;
  {
    std::lock_guard lock(state.wanted_lock);
    wanted = state.wanted;
  }
  // Paused and empty shortcuts keep this value: inactive, but with no error.
  HotkeyStatus status{wanted.shortcut, false, wanted.paused, std::nullopt};
  if (!wanted.paused && !wanted.shortcut.empty()) {
    Result<Hotkey> hotkey = parse_hotkey(wanted.shortcut);
    if (!hotkey) {
      status.error = hotkey.error().message;
    } else if (grabber.grab(*hotkey)) {
      status.active = true;
    } else {
      status.error = fmt::format(fmt::runtime(kHotkeyTaken), hotkey_text(*hotkey));
    }
  }
  {
    // The status is stored and the lock dropped before the callback, which can therefore read the
    // state without deadlocking.
    std::lock_guard lock(state.status_lock);
    state.status = status;
  }
  if (callbacks.status) callbacks.status(status);
}

void run_hotkey_loop(HotkeyState& state, HotkeyQueue& queue, KeyGrabber& grabber, const HotkeyCallbacks& callbacks) {
  while (!queue.quitting()) {
    pollfd fds[2] = {{queue.descriptor(), POLLIN, 0}, {grabber.event_descriptor(), POLLIN, 0}};
    // A grabber reporting -1 is left out of the poll, while messages are still served.
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event bit counts, so an error or hang-up also reaches the grabber.
    if (count == 2 && fds[1].revents != 0) {
      for (int presses = grabber.take_presses(); presses > 0; --presses) {
        if (callbacks.toggle) callbacks.toggle();
      }
    }
    while (!queue.quitting() && queue.take()) reregister_hotkey(state, grabber, callbacks);
  }
}

Result<HotkeyRecord> start_hotkey_thread(std::shared_ptr<HotkeyState> state, HotkeyCallbacks callbacks,
                                         const OpenKeyGrabber& open_grabber) {
  Result<std::shared_ptr<HotkeyQueue>> queue = HotkeyQueue::create();
  if (!queue) return queue.take_error();
  Result<std::unique_ptr<KeyGrabber>> grabber = open_grabber();
  if (!grabber) return grabber.take_error();

  auto report = std::make_shared<std::promise<std::uint32_t>>();
  std::future<std::uint32_t> reported = report->get_future();
  Status thread = start_detached_thread(
      kHotkeyThreadName, [state, queue = *queue, grabber = std::shared_ptr<KeyGrabber>(std::move(*grabber)),
                          callbacks = std::move(callbacks), report] {
        // The id must be set before the loop, since the starter blocks on it.
        report->set_value(static_cast<std::uint32_t>(::syscall(SYS_gettid)));
        run_hotkey_loop(*state, *queue, *grabber, callbacks);
      });
  if (!thread) return thread.take_error();
  HotkeyRecord record;
  record.state = std::move(state);
  record.queue = *queue;
  try {
    record.thread_id = reported.get();
  } catch (const std::future_error&) {
    record.thread_id = 0;  // ended before it reported
  }
  return record;
}

} // namespace pivra
