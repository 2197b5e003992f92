#pragma once
// How the shortcut thread holds a key combination for the whole desktop.
// The X11 grabber lives in xcb_key_grabber.h; tests use fake_key_grabber.h.

#include "app/settings/hotkey.h"

namespace pivra {

class KeyGrabber {
 public:
  virtual ~KeyGrabber() = default;

  // Polled beside the thread's queue: readable when key events wait; -1
  // when there is nothing (any more) to poll.
  virtual int event_descriptor() const = 0;
  // Holds the combination; false when another program has it or the
  // keyboard has no such key.
  virtual bool grab(const Hotkey& hotkey) = 0;
  // Lets go of the held combination, if any.
  virtual void release() = 0;
  // Handles the events that arrived: the number of new presses of the held
  // combination. A key held down counts once, until it is released.
  virtual int take_presses() = 0;
};

} // namespace pivra
