#pragma once
// Where the keyboard provider learns of the keyboard: readings on demand and
// a descriptor that turns readable when something may have changed.

#include <optional>

#include "app/providers/keyboard/keyboard_state.h"

namespace pivra {

class KeyboardSource {
 public:
  virtual ~KeyboardSource() = default;
  // The keyboard now; none without a display.
  virtual std::optional<KeyboardState> read() = 0;
  // Readable when news waits; -1 while there is no connection.
  virtual int event_fd() const = 0;
  // Takes what arrived; true when any of it may have changed the keyboard.
  virtual bool take_events() = 0;
};

} // namespace pivra
