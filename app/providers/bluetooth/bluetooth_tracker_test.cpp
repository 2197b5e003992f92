/*
 * Drives the tracker with a made-up clock and made-up battery levels, and checks the cards it
 * writes, the lists it publishes and its next deadline. Fixture gathers all of this; its helpers
 * send messages or let time pass, with times given as offsets from a fixed start. One test follows
 * a connection closely around its deadline, a table covers the other sequences, and the last
 * checks the order of the list without a tracker.
 */
#include "app/providers/bluetooth/bluetooth_tracker.h"

#include <gtest/gtest.h>

#include "app/providers/card_log_for_test.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// The battery is left empty, as the tracker gets levels only through its read callback.
PairedDevice device(std::string id, std::string name, bool connected,
                    BluetoothKind kind = BluetoothKind::headphones) {
  return PairedDevice{std::move(id), std::move(name), connected, kind, {}};
}

// A tracker on a fake clock, with batteries as the test sets them and
// everything it published and wrote.
struct Fixture {
  // Member order matters: the card log and the tracker take the store by reference, and the
  // tracker's constructor needs t0, so these must be built before them.
  ActivityStore store;
  test::CardLog cards{store};
  // Offsets in the tests count from here. The tracker starts at t0, so its first battery refresh
  // falls at t0 + 300 s.
  BluetoothTime t0 = BluetoothTime{} + 1000s;
  std::map<std::string, std::optional<std::uint8_t>> levels;
  std::vector<std::string> battery_reads;
  std::vector<std::string> published;  // each published list, as names with levels
  BluetoothTracker tracker{store,
                           [this](const PairedDevice& d) {
                             battery_reads.push_back(d.id);
                             // An id without an entry gives an empty optional, so a test that sets
                             // no level sees a failed read.
                             return levels[d.id];
                           },
                           [this](std::vector<BluetoothDevice> list) {
                             std::string text;
                             for (const BluetoothDevice& d : list) {
                               // A list reads like "A:50,B:-", where the dash means no level. An
                               // empty list gives an empty string.
                               text += (text.empty() ? "" : ",") + d.name + ":" +
                                       (d.battery ? std::to_string(*d.battery) : "-");
                             }
                             published.push_back(text);
                           },
                           t0};

  // Same order as the provider's loop: first the message, then whatever is due at that moment.
  void at(std::chrono::milliseconds after, const BluetoothWatchEvent& event, bool cards_on = true) {
    tracker.handle(event, t0 + after, cards_on);
    tracker.run_due(t0 + after, cards_on);
  }
  void tick(std::chrono::milliseconds after, bool cards_on = true) { tracker.run_due(t0 + after, cards_on); }
  // The adds all come before the completion message, so connected devices given here count as
  // found at the start and get no connect card.
  void enumerated(std::vector<PairedDevice> devices) {
    for (const PairedDevice& d : devices) at(0ms, DeviceAdded{d});
    at(0ms, EnumerationCompleted{});
  }
  // The start of a card's log line as the expectations spell it: a plus sign, the card id and a
  // blank.
  std::string card_id(const std::string& id) { return "+" + bluetooth_card_id(id) + " "; }
};

TEST(BluetoothTracker, ConnectCardsWaitOutTheGracePeriod) {
  Fixture f;
  f.levels["/hp"] = 42;
  f.enumerated({device("/hp", "Headset", false)});
  f.cards.take();
  f.at(1000ms, DeviceUpdated{"/hp", true});
  // 1000 ms plus the grace period of 2500 ms, well before the refresh at 300 s.
  EXPECT_EQ(f.tracker.wake_time(), f.t0 + 3500ms);
  // One millisecond early, neither the card nor the battery read may have happened; both belong to
  // the deadline itself.
  f.tick(3499ms);
  EXPECT_TRUE(f.cards.take().empty());
  EXPECT_TRUE(f.battery_reads.empty());
  f.tick(3500ms);
  EXPECT_EQ(f.cards.take(), std::vector<std::string>{f.card_id("/hp") + "Headset | Connected · 42% | success"});
  EXPECT_EQ(f.published.back(), "Headset:42");
  std::optional<Activity> card = f.store.get(bluetooth_card_id("/hp"));
  EXPECT_EQ(card->icon, "builtin:headphones");
  EXPECT_EQ(card->template_, ActivityTemplate::level);
  // A connect card with a level lives 4.0 s, here in milliseconds.
  EXPECT_EQ(card->expires_at.value() - card->updated_at, 4000u);

  f.at(5000ms, DeviceUpdated{"/hp", false});
  EXPECT_EQ(f.cards.take(), std::vector<std::string>{f.card_id("/hp") + "Headset | Disconnected | info"});
  // An empty string is the empty list: the only device has left it.
  EXPECT_EQ(f.published.back(), "");
}

TEST(BluetoothTracker, MessagesAndDeadlines) {
  const struct {
    std::string_view name;
    std::function<void(Fixture&)> run;
    // The expected cards without their ids, in the order they were written.
    std::vector<std::string> cards;
  } cases[] = {
      {"connect and disconnect within the grace: only Disconnected",
       [](Fixture& f) {
         f.enumerated({device("/hp", "Headset", false)});
         f.at(1s, DeviceUpdated{"/hp", true});
         // Comes before the deadline at 3.5 s and removes it, so the later tick finds nothing to
         // show.
         f.at(2s, DeviceUpdated{"/hp", false});
         f.tick(10s);
       },
       {"Headset | Disconnected | info"}},
      {"connected at start: listed with its battery, no card",
       [](Fixture& f) {
         f.levels["/hp"] = 80;
         f.enumerated({device("/hp", "Headset", true)});
         f.tick(10s);
         EXPECT_EQ(f.published.back(), "Headset:80");
       },
       {}},
      {"disconnecting during the enumeration: no card",
       [](Fixture& f) {
         // Sent one by one instead of through enumerated(), because the disconnect has to fall
         // between the add and the completion.
         f.at(0ms, DeviceAdded{device("/hp", "Headset", true)});
         f.at(1ms, DeviceUpdated{"/hp", false});
         f.at(2ms, EnumerationCompleted{});
         f.tick(10s);
       },
       {}},
      {"added connected after the enumeration: a card after the grace",
       [](Fixture& f) {
         f.enumerated({});
         f.at(1s, DeviceAdded{device("/hp", "Headset", true)});
         // The deadline is 1 s + 2.5 s, so this tick must do nothing and the next one shows the
         // card.
         f.tick(3499ms);
         f.tick(3500ms);
       },
       {"Headset | Connected | success"}},
      {"repeated or unreadable updates change nothing",
       [](Fixture& f) {
         f.levels["/hp"] = 50;
         f.enumerated({device("/hp", "Headset", true)});
         // Counting the publishes shows that the three ignored updates do not even send an
         // unchanged list. The tick at 10 s stays clear of the refresh, which would publish.
         const std::size_t before = f.published.size();
         f.at(1s, DeviceUpdated{"/hp", true});
         f.at(1s, DeviceUpdated{"/hp", std::nullopt});
         f.at(1s, DeviceUpdated{"/unknown", false});
         f.tick(10s);
         EXPECT_EQ(f.published.size(), before);
       },
       {}},
      {"removed: leaves the list without a card",
       [](Fixture& f) {
         f.enumerated({device("/hp", "Headset", true)});
         f.at(1s, DeviceRemoved{"/hp"});
         EXPECT_EQ(f.published.back(), "");
       },
       {}},
      {"removed within the grace: no card",
       [](Fixture& f) {
         f.enumerated({device("/hp", "Headset", false)});
         f.at(1s, DeviceUpdated{"/hp", true});
         // The removal also drops the deadline set at 1 s, so nothing is left to fire by 10 s.
         f.at(2s, DeviceRemoved{"/hp"});
         f.tick(10s);
       },
       {}},
      {"phones and computers: never listed, never carded",
       [](Fixture& f) {
         f.enumerated({device("/p", "Pixel", false, BluetoothKind::phone),
                       device("/c", "Laptop", false, BluetoothKind::computer)});
         f.at(1s, DeviceUpdated{"/p", true});
         f.at(1s, DeviceUpdated{"/c", true});
         f.tick(10s);
         f.at(11s, DeviceUpdated{"/p", false});
         // Looks at the whole history and not just the last list, since a phone must not appear
         // even for a moment.
         for (const std::string& list : f.published) EXPECT_EQ(list, "");
       },
       {}},
      {"switched off: the list follows, no cards",
       [](Fixture& f) {
         f.enumerated({device("/hp", "Headset", false)});
         f.at(1s, DeviceUpdated{"/hp", true}, false);
         f.tick(10s, false);
         // The dash appears because no level was set for this device; it is listed all the same
         // with cards off.
         EXPECT_EQ(f.published.back(), "Headset:-");
         f.at(11s, DeviceUpdated{"/hp", false}, false);
       },
       {}},
      {"battery 25 to 5 at a refresh: one card, state error",
       [](Fixture& f) {
         // Read during the enumeration, this becomes the old level that the refresh compares with.
         f.levels["/hp"] = 25;
         f.enumerated({device("/hp", "Headset", true)});
         f.levels["/hp"] = 5;
         f.tick(300s);
         EXPECT_EQ(f.published.back(), "Headset:5");
       },
       {"Headset battery low | 5% left · charge soon | error"}},
      {"battery 21 to 20: warning",
       [](Fixture& f) {
         // One above the threshold, so that the smallest possible fall has to trigger the card.
         f.levels["/hp"] = 21;
         f.enumerated({device("/hp", "Headset", true)});
         f.levels["/hp"] = 20;
         f.tick(300s);
       },
       {"Headset battery low | 20% left · charge soon | warning"}},
      {"battery rising, a first level, a failed read: no card, the level kept",
       [](Fixture& f) {
         f.levels["/a"] = 5;
         f.levels["/b"] = std::nullopt;
         f.levels["/c"] = 30;
         f.enumerated({device("/a", "A", true), device("/b", "B", true), device("/c", "C", true)});
         // A rises from 5 to 50, B gets its first level and has nothing to compare with, and C
         // fails to read and keeps 30. None of them is a fall through a threshold.
         f.levels["/a"] = 50;
         f.levels["/b"] = 5;
         f.levels["/c"] = std::nullopt;
         f.tick(300s);
         EXPECT_EQ(f.published.back(), "A:50,B:5,C:30");
         // The refresh at 300 s sets the next one 300 s later.
         EXPECT_EQ(f.tracker.wake_time(), f.t0 + 600s);
       },
       {}},
      {"kinds and names: a keyboard's icon, a huge name cut to the title limit",
       [](Fixture& f) {
         f.enumerated({device("/k", std::string(200, 'k'), false, BluetoothKind::keyboard)});
         f.at(1s, DeviceUpdated{"/k", true});
         // The card was due at 3.5 s. No level is set yet, so it is the plain "Connected" card
         // with the name cut to 120.
         f.tick(4s);
         EXPECT_EQ(f.store.get(bluetooth_card_id("/k"))->icon, "builtin:keyboard");
         f.levels["/k"] = 50;
         // The first known level, 50, is only stored. The fall to 10 at 600 s then gives the card,
         // whose title keeps 108 letters of the name beside the 12 of the suffix.
         f.tick(300s);
         f.levels["/k"] = 10;
         f.tick(600s);
       },
       {std::string(120, 'k') + " | Connected | success",
        std::string(108, 'k') + " battery low | 10% left · charge soon | error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row, so no device, deadline or card carries over.
    Fixture f;
    c.run(f);
    std::vector<std::string> seen;
    for (std::string line : f.cards.take()) {
      // Keeps the lines that begin with a plus sign and cuts off the id up to the first blank, so
      // rows need not spell out ids.
      if (line.starts_with("+")) seen.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(seen, c.cards);
  }
}

TEST(BluetoothTracker, TheListIsSortedByTheBytesOfTheNames) {
  std::map<std::string, PairedDevice> table;
  // The ids run against the order of the names, so a list left in map order would fail.
  for (auto [id, name] : {std::pair{"/1", "beats"}, {"/2", "Zebra"}, {"/3", "Apple"}, {"/4", "App"}}) {
    table[id] = device(id, name, true);
  }
  // Not connected, so it must be missing from the result.
  table["/5"] = device("/5", "Off", false);
  std::vector<std::string> names;
  for (const BluetoothDevice& d : visible_bluetooth_devices(table)) names.push_back(d.name);
  // "App" is a prefix of "Apple" and comes first. Upper-case letters have smaller byte values than
  // lower-case ones, which puts "Zebra" before "beats".
  EXPECT_EQ(names, (std::vector<std::string>{"App", "Apple", "Zebra", "beats"}));
}

} // namespace
} // namespace pivra
