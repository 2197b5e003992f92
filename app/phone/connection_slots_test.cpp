// Who gets a slot of the bridge and who gives way, step by step: four slots,
// at most two connections in their handshake per address.

#include "app/phone/connection_slots.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pivra {
namespace {

// One step: a connection named `name` arrives from `address` ("+"), passes
// its handshake ("*") or ends ("-"); `expected` is then the list of every
// connection holding a slot, in order, with "!" after the ones that were
// told to give way during the step and "x" for a refused newcomer.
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

TEST(ConnectionSlots, HandshakesGiveWayButPhonesKeepTheirSlots) {
  const Case cases[] = {
      {"a third handshake from one address is refused",
       {{'+', "a1", "A", "a1"}, {'+', "a2", "A", "a1 a2"}, {'+', "a3", "A", "a1 a2 a3x"}}},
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
      {"phones past their handshake never give way; a newcomer is refused when all are",
       {{'+', "p1", "P", "p1"}, {'*', "p1", "", "p1"}, {'+', "q1", "Q", "p1 q1"}, {'*', "q1", "", "p1 q1"},
        {'+', "r1", "R", "p1 q1 r1"}, {'*', "r1", "", "p1 q1 r1"}, {'+', "a1", "A", "p1 q1 r1 a1"},
        {'+', "s1", "S", "p1 q1 r1 s1 a1!"}, {'*', "s1", "", "p1 q1 r1 s1"}, {'+', "a2", "A", "p1 q1 r1 s1 a2x"},
        {'-', "q1", "", "p1 r1 s1"}, {'+', "a3", "A", "p1 r1 s1 a3"}}},
      {"a connection that gave way cannot pass its handshake afterwards",
       {{'+', "a1", "A", "a1"}, {'+', "b1", "B", "a1 b1"}, {'+', "c1", "C", "a1 b1 c1"}, {'+', "d1", "D", "a1 b1 c1 d1"},
        {'+', "e1", "E", "b1 c1 d1 e1 a1!"}, {'*', "a1", "", "b1 c1 d1 e1 a1x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ConnectionSlots slots(4, 2);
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
      } else if (step.what == '*') {
        if (!slots.authenticate(tickets.at(step.name))) refused = step.name;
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
  ConnectionSlots slots(1, 1);
  ConnectionSlots::Ticket first = slots.admit("A");
  ASSERT_TRUE(first);
  ASSERT_TRUE(slots.admit("B"));
  bool told = false;
  slots.on_give_way(first, [&told] { told = true; });
  EXPECT_TRUE(told);
}

} // namespace
} // namespace pivra
