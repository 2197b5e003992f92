/*
 * Keeps the last keyboard reading and compares it with a new one whenever the events have been
 * quiet for the settling time. Events only move the due time; what changed is found by comparing
 * the readings. While there is no reading to compare with, the loop tries again after each
 * reconnect pause. Waiting goes through ProviderWait, which calls back into wait_for_keyboard with
 * its own wake-up descriptor.
 */
#include "app/providers/keyboard/keyboard_provider.h"

#include <poll.h>

#include <cerrno>
#include <optional>

#include "app/providers/keyboard/keyboard_cards.h"
#include "app/providers/keyboard/layout_languages.h"
#include "app/providers/keyboard/xkb_keyboard.h"
#include "app/providers/provider_activity.h"

namespace pivra {

void wait_for_keyboard(const KeyboardSource& source, int wake_fd, std::optional<SteadyTime> deadline) {
  int timeout = -1;
  if (deadline) {
    // Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0 and the caller would
    // spin until the deadline. The cap of one day keeps the value within an int.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    timeout = left > 86'400'000 ? 86'400'000 : static_cast<int>(left);
  }
  pollfd fds[2] = {{wake_fd, POLLIN, 0}, {source.event_fd(), POLLIN, 0}};
  // A source without a connection gives -1 and is left out; the wake-up and the timeout still end
  // the wait.
  const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
  while (::poll(fds, count, timeout) < 0 && errno == EINTR) {
  }
}

void run_keyboard_loop(const ProviderContext& context, KeyboardSource& source, ProviderWait& waits) {
  using std::chrono::steady_clock;
  // Read on the first language card, not before.
  std::optional<LayoutLanguages> languages;
  const LayoutLanguage language = [&](const std::string& layout) {
    // Read once even if the file gave nothing: an empty result still fills the optional.
    if (!languages) languages = LayoutLanguages::read();
    return languages->language(layout);
  };
  std::optional<KeyboardState> previous = source.read();
  std::optional<SteadyTime> due;
  for (;;) {
    // Fetching replies can move events from the socket into XCB's own queue, where the descriptor
    // no longer reports them, so they are taken before the wait as well as after it.
    if (source.take_events()) due = steady_clock::now() + kKeyboardSettle;
    std::optional<SteadyTime> deadline = due;
    // Without a display: look again now and then.
    if (!previous) deadline = steady_clock::now() + kKeyboardReconnectPause;
    waits.wait(nullptr, deadline);
    if (source.take_events()) due = steady_clock::now() + kKeyboardSettle;
    const SteadyTime now = steady_clock::now();
    // Each new event moves the due time: events at 0 and 50 ms lead to one reading at 170 ms.
    if (previous && (!due || now < *due)) continue;
    if (!previous && deadline && now < *deadline) continue;
    due.reset();
    std::optional<KeyboardState> current = source.read();
    if (previous && current && snapshot_settings(context.settings).features.keyboard) {
      for (const ActivityInput& card : keyboard_changes(*previous, *current, language)) {
        upsert_provider_activity(*context.activities, card);
      }
    }
    // A failed reading is kept too, so the first one after a reconnect only serves as the new
    // starting point and shows no card.
    previous = std::move(current);
  }
}

void run_keyboard_provider(ProviderContext context) {
  XkbKeyboard keyboard;
  ProviderWait waits(context, [&keyboard](int wake_fd, std::optional<SteadyTime> deadline) {
    wait_for_keyboard(keyboard, wake_fd, deadline);
  });
  run_keyboard_loop(context, keyboard, waits);
}

} // namespace pivra
