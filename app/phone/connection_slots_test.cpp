// Who gets a place at the bridge and who gives way, step by step: two phone
// places, four handshake places, at most two handshakes per address.

#include "app/phone/connection_slots.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pivra {
namespace {

// One step: a connection named `name` arrives from `address` ("+"), has
// delivered its whole first frame ("h"), passes its handshake ("*") or ends
// ("-"); `expected` is then the list of every connection holding a place, in
// order, with "!" after the ones that were told to give way during the step
// and "x" for a refused newcomer or handshake.
struct Step {
  char what;
  std::string name;
  std::string address;
  std::string expected;
};

struct Case {
  const char* title;
  std::vector<Step> steps;
};

TEST(ConnectionSlots, HandshakesGiveWayButPhonesAndCheckedFramesKeepTheirPlaces) {
  const Case cases[] = {
      {"a third handshake from one address pushes out that address's oldest",
       {{'+', "a1", "A", "a1"}, {'+', "a2", "A", "a1 a2"}, {'+', "a3", "A", "a2 a3 a1!"}}},
      {"a handshake whose first frame came is not pushed out by its own address",
       {{'+', "a1", "A", "a1"}, {'h', "a1", "", "a1"}, {'+', "a2", "A", "a1 a2"}, {'+', "a3", "A", "a1 a3 a2!"},
        {'h', "a3", "", "a1 a3"}, {'+', "a4", "A", "a1 a3 a4x"}}},
      {"a phone past its handshake does not count against its address",
       {{'+', "a1", "A", "a1"}, {'*', "a1", "", "a1"}, {'+', "a2", "A", "a1 a2"}, {'+', "a3", "A", "a1 a2 a3"}}},
      {"a full table: the oldest handshake of the busiest address gives way",
       {{'+', "b1", "B", "b1"},
        {'+', "a1", "A", "b1 a1"},
        {'+', "a2", "A", "b1 a1 a2"},
        {'+', "c1", "C", "b1 a1 a2 c1"},
        {'+', "p1", "P", "b1 a2 c1 p1 a1!"}}},
      {"equal counts: the oldest of them gives way",
       {{'+', "a1", "A", "a1"}, {'+', "b1", "B", "a1 b1"}, {'+', "c1", "C", "a1 b1 c1"}, {'+', "d1", "D", "a1 b1 c1 d1"},
        {'+', "p1", "P", "b1 c1 d1 p1 a1!"}}},
      {"a full table whose first frames all came: the newcomer is refused",
       {{'+', "a1", "A", "a1"}, {'h', "a1", "", "a1"}, {'+', "b1", "B", "a1 b1"}, {'h', "b1", "", "a1 b1"},
        {'+', "c1", "C", "a1 b1 c1"}, {'h', "c1", "", "a1 b1 c1"}, {'+', "d1", "D", "a1 b1 c1 d1"},
        {'h', "d1", "", "a1 b1 c1 d1"}, {'+', "p1", "P", "a1 b1 c1 d1 p1x"}}},
      {"phones have places of their own; a third phone is refused, one ending makes room",
       {{'+', "p1", "P", "p1"}, {'*', "p1", "", "p1"}, {'+', "q1", "Q", "p1 q1"}, {'*', "q1", "", "p1 q1"},
        {'+', "a1", "A", "p1 q1 a1"}, {'+', "b1", "B", "p1 q1 a1 b1"}, {'+', "c1", "C", "p1 q1 a1 b1 c1"},
        {'+', "d1", "D", "p1 q1 a1 b1 c1 d1"}, {'*', "d1", "", "p1 q1 a1 b1 c1 d1 d1x"},
        {'-', "d1", "", "p1 q1 a1 b1 c1"}, {'-', "q1", "", "p1 a1 b1 c1"}, {'*', "c1", "", "p1 a1 b1 c1"}}},
      {"a connection that gave way cannot go on afterwards",
       {{'+', "a1", "A", "a1"}, {'+', "a2", "A", "a1 a2"}, {'+', "a3", "A", "a2 a3 a1!"}, {'h', "a1", "", "a2 a3 a1x"},
        {'*', "a1", "", "a2 a3 a1x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ConnectionSlots slots(ConnectionLimits{2, 4, 2, 100, 100});
    std::map<std::string, ConnectionSlots::Ticket> tickets;
    std::vector<std::string> order;  // admitted names in admission order
    std::vector<std::string> gave_way;
    for (const Step& step : c.steps) {
      std::string refused;
      if (step.what == '+') {
        ConnectionSlots::Ticket ticket = slots.admit(step.address);
        if (ticket) {
          slots.on_give_way(ticket, [&gave_way, name = step.name] { gave_way.push_back(name); });
          tickets[step.name] = ticket;
          order.push_back(step.name);
        } else {
          refused = step.name;
        }
      } else if (step.what == 'h') {
        if (!slots.first_frame_read(tickets.at(step.name))) refused = step.name;
      } else if (step.what == '*') {
        if (slots.authenticate(tickets.at(step.name)) != ConnectionSlots::Passed::phone) refused = step.name;
      } else {
        slots.release(tickets.at(step.name));
        std::erase(order, step.name);
      }
      for (const std::string& name : gave_way) std::erase(order, name);
      std::string held;
      for (const std::string& name : order) held += (held.empty() ? "" : " ") + name;
      for (const std::string& name : gave_way) held += " " + name + "!";
      if (!refused.empty()) held += (held.empty() ? "" : " ") + refused + "x";
      EXPECT_EQ(held, step.expected) << step.what << step.name;
      EXPECT_EQ(slots.count(), order.size()) << step.what << step.name;
      gave_way.clear();
    }
  }
}

TEST(ConnectionSlots, AConnectionToldToGiveWayBeforeItsHookIsSetHearsItAtOnce) {
  ConnectionSlots slots(ConnectionLimits{1, 1, 1, 100, 100});
  ConnectionSlots::Ticket first = slots.admit("A");
  ASSERT_TRUE(first);
  ASSERT_TRUE(slots.admit("B"));
  bool told = false;
  slots.on_give_way(first, [&told] { told = true; });
  EXPECT_TRUE(told);
}

// One address may open a burst of connections, then a few a second; other
// addresses are not held back by it.
TEST(ConnectionSlots, AnAddressOpensABurstThenOnlySoManyASecond) {
  using namespace std::chrono_literals;
  ConnectionSlots slots(ConnectionLimits{8, 256, 256, 3, 2});
  const ConnectionSlots::Clock::time_point start{};
  struct Open {
    std::chrono::milliseconds at;
    std::string address;
    bool admitted;
  };
  const std::vector<Open> opens = {
      {0ms, "A", true},    {0ms, "A", true},   {0ms, "A", true}, {0ms, "A", false},   // the burst
      {0ms, "B", true},                                                              // another address
      {400ms, "A", false}, {500ms, "A", true}, {600ms, "A", false},                  // two a second
      {5000ms, "A", true}, {5000ms, "A", true}, {5000ms, "A", true}, {5000ms, "A", false},  // the burst again, no more
  };
  for (const Open& open : opens) {
    ConnectionSlots::Ticket ticket = slots.admit(open.address, start + open.at);
    EXPECT_EQ(ticket != nullptr, open.admitted) << open.address << " at " << open.at.count() << " ms";
    if (ticket) slots.release(ticket);
  }
}

} // namespace
} // namespace pivra
