#pragma once
// How a provider sleeps between passes: until its own source signals (a
// D-Bus signal, a file-system or sound-server event, another thread), a
// message can be read from its broadcast receiver (a press), the settings
// change ("settings-changed" heard in process), or its deadline passes. A
// provider with nothing on show waits without a deadline and so costs
// nothing while the system is quiet.
//
//   ProviderWait waits(context);            // on the provider's thread
//   ... hand waits.wake() to the source ...
//   for (;;) {
//     ... drain presses, take a settings snapshot, read, write cards ...
//     unsigned why = waits.wait(&presses, next_read);
//   }

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/providers/provider_context.h"
#include "app/store/broadcast.h"
#include "core/activity/activity.h"

namespace pivra {

using SteadyTime = std::chrono::steady_clock::time_point;

// Why a wait ended; several reasons may come together. None: the deadline.
enum WakeReason : unsigned {
  kWokenBySource = 1u << 0,
  kWokenByBroadcast = 1u << 1,
  kWokenBySettings = 1u << 2,
};

// A wake-up that any thread gives and one provider thread takes. It is a
// readable descriptor too, so a loop that already waits on descriptors of
// its own waits on this one with them.
class ProviderWake {
 public:
  ProviderWake();
  ~ProviderWake();
  ProviderWake(const ProviderWake&) = delete;
  ProviderWake& operator=(const ProviderWake&) = delete;

  // Any thread; never blocks.
  void notify(unsigned reasons);
  // Readable while a wake-up is pending.
  int fd() const { return fd_; }
  // The reasons given since the last take, which clears them.
  unsigned take();

 private:
  int fd_ = -1;
  std::atomic<unsigned> reasons_{0};
};

// Blocks until `wake_fd` is readable or `deadline` passes (without one,
// only the descriptor ends it). A loop with a main context of its own
// passes its own, which dispatches that context's events meanwhile.
using WaitBlock = std::function<void(int wake_fd, std::optional<SteadyTime> deadline)>;

// The plain block: poll(2) on the descriptor, and on `source_fd` too when
// it is not negative (a source read by the provider's own thread).
void poll_until(int wake_fd, std::optional<SteadyTime> deadline, int source_fd = -1);

class ProviderWait {
 public:
  explicit ProviderWait(const ProviderContext& context, WaitBlock block = default_block());
  ~ProviderWait();
  ProviderWait(const ProviderWait&) = delete;
  ProviderWait& operator=(const ProviderWait&) = delete;

  // For the provider's source, which calls notify(kWokenBySource).
  const std::shared_ptr<ProviderWake>& wake() const { return wake_; }

  static WaitBlock default_block() {
    return [](int wake_fd, std::optional<SteadyTime> deadline) { poll_until(wake_fd, deadline); };
  }

  // Returns at once when something is already pending. `presses` may be null
  // for a provider without buttons.
  unsigned wait(BroadcastReceiver<ServerEvent>* presses, std::optional<SteadyTime> deadline);

 private:
  std::weak_ptr<App> app_;
  std::uint64_t settings_listener_ = 0;
  WaitBlock block_;
  std::shared_ptr<ProviderWake> wake_ = std::make_shared<ProviderWake>();
};

} // namespace pivra
