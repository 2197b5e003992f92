#pragma once
// The bridge's connection places. Any device on the network can open
// sockets, so a connection that has not yet proven a key must never keep a
// paired phone out:
// - connections in their handshake have many places of their own (a silent
//   socket costs little), apart from the few places of connected phones;
// - one source address holds at most a few handshakes; a newcomer from an
//   address at its limit pushes out that address's oldest one (a phone
//   behind the same address as a noisy device still gets in);
// - when every handshake place is taken, the oldest handshake of the
//   address with the most of them gives way to the newcomer;
// - a connection that has delivered its whole first frame is never pushed
//   out while its key is checked;
// - one address may open only so many connections a second (a burst, then a
//   steady rate); past that its sockets are closed unanswered.
// Only a connection whose key passed takes a phone place; with every phone
// place taken it is refused.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pivra {

struct ConnectionLimits {
  unsigned phones = 8;
  unsigned handshakes = 256;
  unsigned handshakes_per_address = 4;
  unsigned opens_burst = 30;      // connections one address may open at once
  unsigned opens_per_second = 10;  // and then steadily
};

class ConnectionSlots {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Stage { handshake, checking_key, phone };

  // One connection's place; held by its task until the connection ends.
  struct Slot {
    std::string address;
    Stage stage = Stage::handshake;
    bool gave_way = false;
    std::function<void()> give_way;  // ends the connection from any thread
  };
  using Ticket = std::shared_ptr<Slot>;

  explicit ConnectionSlots(ConnectionLimits limits);

  // A place for a connection from `address` (nullptr: refused). A
  // connection pushed out for it is told to give way before this returns.
  Ticket admit(const std::string& address, Clock::time_point now = Clock::now());
  // How the connection holding `ticket` is ended when it must give way; a
  // ticket that already had to calls it at once.
  void on_give_way(const Ticket& ticket, std::function<void()> give_way);
  // The connection delivered its whole first frame: from now on it is not
  // pushed out. False when it had to give way first.
  bool first_frame_read(const Ticket& ticket);

  enum class Passed { phone, gave_way, no_phone_place };
  // The connection proved its key and takes a phone place, when there is one.
  Passed authenticate(const Ticket& ticket);
  // The connection ended.
  void release(const Ticket& ticket);

  // Connections held now, in their handshake or connected.
  unsigned count() const;

 private:
  struct OpenBudget {
    double tokens = 0;
    Clock::time_point at;
  };

  bool may_open(const std::string& address, Clock::time_point now);
  unsigned handshakes_from(const std::string& address) const;
  unsigned in_stage(Stage stage) const;
  // The oldest handshake that may be pushed out: of `address`, or (empty)
  // of the address with the most of them.
  std::vector<Ticket>::iterator pushed_out(const std::string& address);

  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::vector<Ticket> slots_;  // in admission order
  std::unordered_map<std::string, OpenBudget> budgets_;
};

} // namespace pivra
