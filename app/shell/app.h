#pragma once
// The running application as features and commands see it: the windows
// (through the platform seam), the events, the managed states, the async
// runtime and the opener. Features keep an AppHandle, never a window.

#include <atomic>
#include <memory>

#include "app/shell/async_runtime.h"
#include "app/shell/event_hub.h"
#include "app/shell/managed_states.h"
#include "app/shell/opener.h"
#include "app/shell/window_shell.h"

namespace pivra {

class App {
 public:
  App(std::shared_ptr<WindowShell> shell, std::shared_ptr<Opener> opener, unsigned worker_threads = 0)
      : shell_(std::move(shell)), opener_(std::move(opener)), events_(*shell_), runtime_(worker_threads) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  WindowShell& shell() { return *shell_; }
  EventHub& events() { return events_; }
  ManagedStates& states() { return states_; }
  AsyncRuntime& runtime() { return runtime_; }
  Opener& opener() { return *opener_; }

  // Asks the event loop to end; callable from any thread.
  void exit(int code) {
    std::shared_ptr<WindowShell> shell = shell_;
    shell->post([shell, code] { shell->exit(code); });
  }

  // Set by the platform once its event loop has ended: work posted to the
  // windowing thread after that never runs, so nobody should wait for it.
  void mark_event_loop_ended() { event_loop_ended_.store(true); }
  bool event_loop_ended() const { return event_loop_ended_.load(); }

 private:
  std::shared_ptr<WindowShell> shell_;
  std::shared_ptr<Opener> opener_;
  EventHub events_;
  ManagedStates states_;
  std::atomic<bool> event_loop_ended_{false};
  AsyncRuntime runtime_;  // last: stopped first, while everything its tasks use still exists
};

using AppHandle = std::shared_ptr<App>;

} // namespace pivra
