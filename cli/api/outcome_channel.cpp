/*
 * Sender and receiver share one OutcomeSlot, whose fields are read and written under its lock.
 * `sent` and `closed` only go from false to true, and the waiter wakes for either. The sender also
 * closes after a successful send, so both may be set.
 */
#include "cli/api/outcome_channel.h"

#include <condition_variable>
#include <mutex>

namespace pivra::cli {
namespace detail {

struct OutcomeSlot {
  std::mutex lock;
  std::condition_variable changed;
  bool sent = false;
  bool closed = false;
  StreamOutcome outcome;
};

} // namespace detail

namespace {

// The caller holds the lock. `sent` is tested first, because a sender that sent and was then
// destroyed has set `closed` too.
WaitResult result_of(const detail::OutcomeSlot& slot) {
  if (!slot.sent) return {WaitEnd::closed, {}};
  if (slot.outcome) return {WaitEnd::pressed, *slot.outcome};
  return {WaitEnd::removed, {}};
}

} // namespace

OutcomeSender::OutcomeSender(std::shared_ptr<detail::OutcomeSlot> slot) : slot_(std::move(slot)) {}

OutcomeSender& OutcomeSender::operator=(OutcomeSender&& other) noexcept {
  if (this != &other) {
    // Without this the old channel's receiver could block in wait() for ever.
    close();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

OutcomeSender::~OutcomeSender() { close(); }

void OutcomeSender::close() {
  // A moved-from sender has no slot and must not close the channel that its successor now owns.
  if (!slot_) return;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    slot_->closed = true;
  }
  slot_->changed.notify_all();
  slot_.reset();
}

void OutcomeSender::send(StreamOutcome outcome) {
  if (!slot_) return;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    if (slot_->sent || slot_->closed) return;
    slot_->sent = true;
    slot_->outcome = std::move(outcome);
  }
  slot_->changed.notify_all();
}

OutcomeReceiver::OutcomeReceiver(std::shared_ptr<detail::OutcomeSlot> slot) : slot_(std::move(slot)) {}

WaitResult OutcomeReceiver::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> guard(slot_->lock);
  // The predicate also catches an outcome that came before the wait began, and ignores spurious
  // wakeups.
  const bool ready = slot_->changed.wait_until(guard, deadline, [this] { return slot_->sent || slot_->closed; });
  if (!ready) return {WaitEnd::timed_out, {}};
  return result_of(*slot_);
}

WaitResult OutcomeReceiver::wait() {
  std::unique_lock<std::mutex> guard(slot_->lock);
  slot_->changed.wait(guard, [this] { return slot_->sent || slot_->closed; });
  return result_of(*slot_);
}

std::pair<OutcomeSender, OutcomeReceiver> make_outcome_channel() {
  auto slot = std::make_shared<detail::OutcomeSlot>();
  return {OutcomeSender(slot), OutcomeReceiver(slot)};
}

} // namespace pivra::cli
