#pragma once
// The one-message channel between the event-stream reader thread and the
// thread that waits for a button press on a card. The sender sends at most
// one outcome; dropping it without sending closes the channel. The waiter
// sees the outcome, the closed channel, or its own deadline passing.
// Sending never blocks and is harmless after the receiver is gone.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace pivra::cli {

// What the reader sends: the id of the pressed button, or nothing when the
// card was removed for a reason other than dismissed.
using StreamOutcome = std::optional<std::string>;

enum class WaitEnd { pressed, removed, closed, timed_out };

struct WaitResult {
  WaitEnd end = WaitEnd::closed;
  std::string action_id;  // pressed only
  bool operator==(const WaitResult&) const = default;
};

namespace detail {
struct OutcomeSlot;
}

class OutcomeSender {
 public:
  explicit OutcomeSender(std::shared_ptr<detail::OutcomeSlot> slot);
  OutcomeSender(OutcomeSender&&) noexcept = default;
  OutcomeSender& operator=(OutcomeSender&&) noexcept;
  ~OutcomeSender();  // closes the channel when nothing was sent

  // Only the first outcome counts.
  void send(StreamOutcome outcome);

 private:
  void close();
  std::shared_ptr<detail::OutcomeSlot> slot_;
};

class OutcomeReceiver {
 public:
  explicit OutcomeReceiver(std::shared_ptr<detail::OutcomeSlot> slot);

  // Blocks until an outcome arrives, the channel closes, or `deadline` passes.
  WaitResult wait_until(std::chrono::steady_clock::time_point deadline);
  // Blocks until an outcome arrives or the channel closes.
  WaitResult wait();

 private:
  std::shared_ptr<detail::OutcomeSlot> slot_;
};

std::pair<OutcomeSender, OutcomeReceiver> make_outcome_channel();

} // namespace pivra::cli
