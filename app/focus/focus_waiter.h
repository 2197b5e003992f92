#pragma once
// How the focus tracker sleeps between passes: until something it reads may
// have changed or its next deadline. Another thread rings the bell (a press
// in the store, a settings save); the X11 waiter (x11_focus_waiter.h) also
// wakes when the active window or its name changes, and at the user's input.
// Without a desktop that reports such changes, `SecondWaiter` keeps the pass
// once a second.

#include <time.h>

#include <cstdint>

namespace pivra {

// What else ends a wait, besides a ring and a change of the active window.
struct FocusWake {
  bool names = false;  // a change of the active window's name
  bool input = false;  // the user's next input (within a second where it cannot be heard)
};

class FocusWaiter {
 public:
  FocusWaiter();
  virtual ~FocusWaiter();
  FocusWaiter(const FocusWaiter&) = delete;
  FocusWaiter& operator=(const FocusWaiter&) = delete;

  // Any thread; never blocks. Ends the wait under way, or the next one.
  void ring();

  // Blocks until a ring, a change on the desktop (as `wake` asks) or
  // `timeout_ms`. True when woken before the timeout.
  virtual bool wait(std::uint64_t timeout_ms, FocusWake wake) = 0;
  // Whether the last wait ended with a change on the desktop (else a ring
  // or the timeout).
  bool saw_change() const { return saw_change_; }

 protected:
  int bell_fd() const { return bell_fd_; }
  // Clears the bell; true when it had rung.
  bool take_ring();
  // A moment `timeout_ms` from now on the clock of the waits, which goes on
  // while the machine sleeps.
  static timespec deadline_after(std::uint64_t timeout_ms);
  // Polls the bell and `other_fd` (when not negative) until `deadline`;
  // true when one of them is readable first.
  bool poll_until(const timespec& deadline, int other_fd);
  bool saw_change_ = false;

 private:
  int bell_fd_ = -1;
  int timer_fd_ = -1;
};

// The fallback: a pass at least once a second.
class SecondWaiter final : public FocusWaiter {
 public:
  bool wait(std::uint64_t timeout_ms, FocusWake wake) override;
};

} // namespace pivra
