#pragma once
// The bridge's connection slots. Any device on the network can open
// sockets, so a connection that has not yet proven a key must never keep a
// paired phone out: one source address holds at most a few connections
// still in their handshake, and when every slot is taken the oldest
// connection still in its handshake gives way to the newcomer (taken from
// the address with the most handshakes, so that a burst from one device
// cannot push out a phone that is half-way through its own). Only when
// every slot holds a connection that passed its handshake is the newcomer
// refused.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pivra {

class ConnectionSlots {
 public:
  // One connection's slot; held by its task until the connection ends.
  struct Slot {
    std::string address;
    bool authenticated = false;
    bool gave_way = false;
    std::function<void()> give_way;  // ends the connection from any thread
  };
  using Ticket = std::shared_ptr<Slot>;

  ConnectionSlots(unsigned capacity, unsigned per_address);

  // A slot for a connection from `address` (nullptr: refused). When the
  // table is full, the oldest connection in its handshake is told to give
  // way before this returns.
  Ticket admit(const std::string& address);
  // How the connection holding `ticket` is ended when it must give way; a
  // ticket that already had to calls it at once.
  void on_give_way(const Ticket& ticket, std::function<void()> give_way);
  // The connection proved its key; false when it had to give way first.
  bool authenticate(const Ticket& ticket);
  // The connection ended.
  void release(const Ticket& ticket);

  unsigned count() const;

 private:
  unsigned handshakes_from(const std::string& address) const;
  std::vector<Ticket>::iterator oldest_handshake();

  const unsigned capacity_;
  const unsigned per_address_;
  mutable std::mutex mutex_;
  std::vector<Ticket> slots_;  // in admission order
};

} // namespace pivra
