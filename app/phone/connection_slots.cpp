#include "app/phone/connection_slots.h"

#include <algorithm>

namespace pivra {

ConnectionSlots::ConnectionSlots(unsigned capacity, unsigned per_address)
    : capacity_(capacity), per_address_(per_address) {}

unsigned ConnectionSlots::handshakes_from(const std::string& address) const {
  return static_cast<unsigned>(std::count_if(slots_.begin(), slots_.end(), [&](const Ticket& slot) {
    return !slot->authenticated && slot->address == address;
  }));
}

// The oldest connection in its handshake from the address that has the
// most of them: a single phone in its handshake is the last to go while
// another address holds several.
std::vector<ConnectionSlots::Ticket>::iterator ConnectionSlots::oldest_handshake() {
  auto chosen = slots_.end();
  unsigned most = 0;
  for (auto slot = slots_.begin(); slot != slots_.end(); ++slot) {
    if ((*slot)->authenticated) continue;
    const unsigned held = handshakes_from((*slot)->address);
    // Slots are kept in admission order: the first one met of an address is its oldest.
    if (held > most) {
      most = held;
      chosen = slot;
    }
  }
  return chosen;
}

ConnectionSlots::Ticket ConnectionSlots::admit(const std::string& address) {
  std::function<void()> give_way;
  Ticket admitted;
  {
    std::lock_guard lock(mutex_);
    if (handshakes_from(address) >= per_address_) return nullptr;
    if (slots_.size() >= capacity_) {
      auto oldest = oldest_handshake();
      if (oldest == slots_.end()) return nullptr;
      (*oldest)->gave_way = true;
      give_way = std::move((*oldest)->give_way);
      slots_.erase(oldest);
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
    if (!ticket->gave_way) {
      ticket->give_way = std::move(give_way);
      return;
    }
  }
  give_way();
}

bool ConnectionSlots::authenticate(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  if (ticket->gave_way) return false;
  ticket->authenticated = true;
  return true;
}

void ConnectionSlots::release(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  std::erase(slots_, ticket);
  ticket->give_way = nullptr;
}

unsigned ConnectionSlots::count() const {
  std::lock_guard lock(mutex_);
  return static_cast<unsigned>(slots_.size());
}

} // namespace pivra
