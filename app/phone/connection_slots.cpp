/*
 * Decides which connections hold a place at the bridge. A connection is admitted as a handshake,
 * moves on when its first frame is read and again when its key passes, and is released at the end.
 * One mutex guards the places, their stages and the opening budgets, and the private helpers count
 * on their caller holding it. Hooks that end a connection run outside the lock.
 */
#include "app/phone/connection_slots.h"

#include <algorithm>

namespace pivra {
namespace {

// Budgets of addresses that have not opened anything for a while are full
// again and forgotten once this many are kept.
constexpr std::size_t kKeptBudgets = 1024;

} // namespace

ConnectionSlots::ConnectionSlots(ConnectionLimits limits) : limits_(limits) {}

// A token bucket per address: with a burst of 30 and 10 a second, 30 opens at once empty it, and
// half a second later 5 more are allowed.
bool ConnectionSlots::may_open(const std::string& address, Clock::time_point now) {
  const double burst = limits_.opens_burst;
  if (budgets_.size() >= kKeptBudgets && !budgets_.contains(address)) {
    // Dropping a budget that has refilled changes nothing, because a new entry starts full as
    // well.
    std::erase_if(budgets_, [&](const auto& entry) {
      const std::chrono::duration<double> idle = now - entry.second.at;
      return entry.second.tokens + idle.count() * limits_.opens_per_second >= burst;
    });
    // Addresses without number (a sweep over a whole network): start afresh.
    if (budgets_.size() >= kKeptBudgets) budgets_.clear();
  }
  auto [entry, added] = budgets_.try_emplace(address, OpenBudget{burst, now});
  OpenBudget& budget = entry->second;
  // Time only moves forward here: an earlier `now` must not take tokens away or set the clock
  // back.
  if (!added && now > budget.at) {
    const std::chrono::duration<double> elapsed = now - budget.at;
    budget.tokens = std::min(burst, budget.tokens + elapsed.count() * limits_.opens_per_second);
    budget.at = now;
  }
  if (budget.tokens < 1) return false;
  // The token is spent even if admit then finds no place.
  budget.tokens -= 1;
  return true;
}

unsigned ConnectionSlots::handshakes_from(const std::string& address) const {
  return static_cast<unsigned>(std::count_if(slots_.begin(), slots_.end(), [&](const Ticket& slot) {
    // A connection whose key is being checked still counts against its address; a phone no longer
    // does.
    return slot->stage != Stage::phone && slot->address == address;
  }));
}

unsigned ConnectionSlots::in_stage(Stage stage) const {
  return static_cast<unsigned>(
      std::count_if(slots_.begin(), slots_.end(), [stage](const Ticket& slot) { return slot->stage == stage; }));
}

std::vector<ConnectionSlots::Ticket>::iterator ConnectionSlots::pushed_out(const std::string& address) {
  auto chosen = slots_.end();
  unsigned most = 0;
  for (auto slot = slots_.begin(); slot != slots_.end(); ++slot) {
    if ((*slot)->stage != Stage::handshake) continue;
    if (!address.empty()) {
      if ((*slot)->address == address) return slot;  // admission order: the first met is the oldest
      continue;
    }
    const unsigned held = handshakes_from((*slot)->address);
    // Strictly more, so on equal counts the address met first, which has the oldest handshake,
    // keeps the choice.
    if (held > most) {
      most = held;
      chosen = slot;
    }
  }
  return chosen;
}

ConnectionSlots::Ticket ConnectionSlots::admit(const std::string& address, Clock::time_point now) {
  // Called after the lock is gone, since the hook may come back into this class and the mutex
  // can't be locked twice by one thread.
  std::function<void()> give_way;
  Ticket admitted;
  {
    std::lock_guard lock(mutex_);
    if (!may_open(address, now)) return nullptr;
    auto out = slots_.end();
    // An address at its limit swaps out one of its own, so the total stays the same and the check
    // of the whole table can be skipped.
    if (handshakes_from(address) >= limits_.handshakes_per_address) {
      out = pushed_out(address);
      if (out == slots_.end()) return nullptr;
    } else if (in_stage(Stage::handshake) + in_stage(Stage::checking_key) >= limits_.handshakes) {
      out = pushed_out("");
      if (out == slots_.end()) return nullptr;
    }
    if (out != slots_.end()) {
      (*out)->gave_way = true;
      // May still be empty when the hook was not set yet; the flag then makes on_give_way call it
      // at once.
      give_way = std::move((*out)->give_way);
      slots_.erase(out);
    }
    admitted = std::make_shared<Slot>();
    admitted->address = address;
    slots_.push_back(admitted);
  }
  if (give_way) give_way();
  return admitted;
}

void ConnectionSlots::on_give_way(const Ticket& ticket, std::function<void()> give_way) {
  {
    std::lock_guard lock(mutex_);
    // Flag and hook are handled under one lock, so admit either finds the hook stored or has
    // already set the flag.
    if (!ticket->gave_way) {
      ticket->give_way = std::move(give_way);
      return;
    }
  }
  give_way();
}

bool ConnectionSlots::first_frame_read(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  if (ticket->gave_way) return false;
  ticket->stage = Stage::checking_key;
  return true;
}

ConnectionSlots::Passed ConnectionSlots::authenticate(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  if (ticket->gave_way) return Passed::gave_way;
  // With 8 phone places the ninth is refused and keeps its earlier stage, and its slot, until it
  // is released.
  if (in_stage(Stage::phone) >= limits_.phones) return Passed::no_phone_place;
  ticket->stage = Stage::phone;
  return Passed::phone;
}

void ConnectionSlots::release(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  // A ticket that gave way is already out of the list, and erasing it again does nothing.
  std::erase(slots_, ticket);
  ticket->give_way = nullptr;
}

unsigned ConnectionSlots::count() const {
  std::lock_guard lock(mutex_);
  return static_cast<unsigned>(slots_.size());
}

} // namespace pivra
