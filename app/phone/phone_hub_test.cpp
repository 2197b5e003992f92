/*
 * Checks the hub's functions and the message, pairing and connection steps against a hub whose
 * state is set by hand. The tests write sessions, queues, windows and offers straight into the
 * locked members, call the function under test, then read back the hub, the store, the published
 * events or phone.json. No bridge is started here: a connection is an OutboundQueue whose sender
 * is put in `queues` or handed to register_connection. Locks are mostly taken as temporaries that
 * end with their statement, because the function called next takes the same locks itself.
 */
#include "app/phone/phone_hub.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/phone/connection_steps.h"
#include "app/phone/phone_cards.h"
#include "app/phone/phone_messages.h"
#include "app/phone/phone_test_support.h"
#include "core/testing/refused_writes.h"
#include "phone/phone_message.h"

namespace pivra {
namespace {

using test::HubFixture;
using test::paired_device;
using test::message_of;

// Builds a session as it stands between registration and teardown. `at` decides which phone counts
// as the newest; battery and ring deadline stay empty unless the test sets them.
PhoneSession ready_session(std::string name, std::uint64_t at, std::vector<std::string> features = {}) {
  PhoneSession session;
  session.name = std::move(name);
  session.registered_at = at;
  session.ready = true;
  session.features = std::move(features);
  return session;
}

// Name and battery come from the ready phone with the greatest `registered_at`, while each `can_`
// flag is true when some ready phone has the feature. In "two ready" the name is Newer (200 over
// 100), yet can_ring is true through Older alone.
TEST(PhoneHub, LiveStateFollowsTheNewestReadyPhone) {
  struct Case {
    const char* name;
    std::map<std::string, PhoneSession> sessions;
    std::string live;
  };
  PhoneSession older = ready_session("Older", 100, {"ring"});
  older.battery = BatteryStatus{40, false};
  PhoneSession newer = ready_session("Newer", 200, {"share", "files"});
  newer.battery = BatteryStatus{90, true};
  // Keeps the greater `registered_at` and gets every feature, so only `ready` being false can keep
  // it out of the result.
  PhoneSession gone = newer;
  gone.ready = false;
  gone.features = {"ring", "share", "files"};
  // With the clock at 5000 a deadline of 5001 still rings and one of 5000 does not: the deadline
  // itself is already outside the ring.
  PhoneSession ringing = ready_session("Ringing", 300);
  ringing.ring_until = 5001;
  PhoneSession rang = ready_session("Rang", 300);
  rang.ring_until = 5000;

  const std::string nobody =
      R"({"connected":false,"name":null,"battery":null,"ringing":false,"can_ring":false,"can_share":false,)"
      R"("can_files":false})";
  const Case cases[] = {
      {"nobody", {}, nobody},
      {"two ready", {{"a", older}, {"b", newer}},
       R"({"connected":true,"name":"Newer","battery":{"percent":90,"charging":true},"ringing":false,)"
       R"("can_ring":true,"can_share":true,"can_files":true})"},
      {"the newer one left", {{"a", older}, {"b", gone}},
       R"({"connected":true,"name":"Older","battery":{"percent":40,"charging":false},"ringing":false,)"
       R"("can_ring":true,"can_share":false,"can_files":false})"},
      {"only a gone one", {{"b", gone}}, nobody},
      {"ring deadline ahead", {{"r", ringing}},
       R"({"connected":true,"name":"Ringing","battery":null,"ringing":true,"can_ring":false,"can_share":false,)"
       R"("can_files":false})"},
      {"ring deadline now", {{"r", rang}},
       R"({"connected":true,"name":"Rang","battery":null,"ringing":false,"can_ring":false,"can_share":false,)"
       R"("can_files":false})"},
  };
  // A fresh hub for each case, so no session is carried over from the case before.
  for (const Case& c : cases) {
    HubFixture f;
    f.hub->clock = [] { return std::uint64_t{5000}; };
    *f.hub->sessions.lock() = c.sessions;
    EXPECT_EQ(phone_live_json(compute_phone_live(*f.hub)), c.live) << c.name;
  }
}

// Only ready phones are listed, ordered by `registered_at` downwards: for "ring" that gives A
// (300) before C (200).
TEST(PhoneHub, PhonesWithAFeatureNewestFirst) {
  HubFixture f;
  // Registered last of the four, so it would head the "ring" list if readiness were not asked for.
  PhoneSession gone = ready_session("Gone", 400, {"ring"});
  gone.ready = false;
  *f.hub->sessions.lock() = {{"a", ready_session("A", 300, {"ring", "share"})},
                             {"b", ready_session("B", 100, {"share"})},
                             {"c", ready_session("C", 200, {"files", "ring"})},
                             {"d", gone}};
  using Phones = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(phones_with_feature(*f.hub, "ring"), (Phones{{"a", "A"}, {"c", "C"}}));
  EXPECT_EQ(phones_with_feature(*f.hub, "share"), (Phones{{"a", "A"}, {"b", "B"}}));
  // A feature must match as a whole word; the beginning of "ring" finds nobody.
  EXPECT_EQ(phones_with_feature(*f.hub, "rin"), Phones{});
}

// Connection and battery come from different places: "a" counts as connected through its entry in
// `queues` although it has no session, and "b" shows the battery of its remembered session
// although it has no queue.
TEST(PhoneHub, StatusListsDevicesWithConnectionBatteryAndTheLiveOffer) {
  HubFixture f({paired_device("a", 1, "Alpha"), paired_device("b", 2, "Beta")});
  std::uint64_t now = 10000;
  // Captured by reference, so assigning `now` later in the test moves the hub's clock as well.
  f.hub->clock = [&now] { return now; };
  f.hub->devices.lock()->devices[1].last_seen = 9000;
  *f.hub->bridge_error.lock() = "could not listen on 0.0.0.0:47801: Address already in use";
  auto queue = std::make_shared<OutboundQueue>([] {});
  f.hub->queues.lock()->emplace("a", OutboundSender(queue));
  PhoneSession left;
  left.battery = BatteryStatus{55, false};
  f.hub->sessions.lock()->emplace("b", left);
  // Expires at 20000 while the clock stands at 10000, so the offer is still live in the first
  // status.
  f.hub->devices.lock()->window = PairingWindow{test::key_of(9), 20000};
  *f.hub->shown_offer.lock() = "pivra://pair?v=1&name=PC&hosts=10.0.0.2&port=47801&secret=x";

  PhoneStatus status = build_phone_status(*f.hub);
  ASSERT_TRUE(status.pairing);
  // The drawing is only checked for being SVG, then replaced by a short word so that the rest of
  // the JSON can be compared as one exact text.
  EXPECT_NE(status.pairing->svg.find("<svg"), std::string::npos);
  status.pairing->svg = "svg";
  EXPECT_EQ(phone_status_json(status),
            R"({"running":false,"address":null,"error":"could not listen on 0.0.0.0:47801: Address already in use",)"
            R"("devices":[{"id":"a","name":"Alpha","connected":true,"last_seen":null,"battery":null},)"
            R"({"id":"b","name":"Beta","connected":false,"last_seen":9000,"battery":{"percent":55,"charging":false}}],)"
            R"("pairing":{"uri":"pivra://pair?v=1&name=PC&hosts=10.0.0.2&port=47801&secret=x","svg":"svg",)"
            R"("expires_at":20000}})");

  now = 20000;  // the window has expired, though nothing closed it
  // The expiry is exclusive: at exactly 20000 the pairing is gone from the status, even though the
  // window and the shown offer are both still set in the hub.
  EXPECT_FALSE(build_phone_status(*f.hub).pairing);
}

// Follows one queue from absent to open to closed. The result of queue_to_phone tells whether the
// message was taken, so a caller can report a phone that cannot be reached.
TEST(PhoneHub, QueuesOnlyToAnOpenConnectionInOrder) {
  HubFixture f;
  DesktopMessage ring{DesktopMessage::Ring{true}};
  EXPECT_FALSE(queue_to_phone(*f.hub, "a", ring)) << "paired or not, no connection";

  auto queue = std::make_shared<OutboundQueue>([] {});
  f.hub->queues.lock()->emplace("a", OutboundSender(queue));
  EXPECT_TRUE(queue_to_phone(*f.hub, "a", DesktopMessage{DesktopMessage::Share{"one"}}));
  EXPECT_TRUE(queue_to_phone(*f.hub, "a", DesktopMessage{DesktopMessage::Share{"two"}}));
  // Messages come out in the order they were queued.
  EXPECT_EQ(write_desktop_message(*queue->take().message), R"({"type":"share","text":"one"})");
  EXPECT_EQ(write_desktop_message(*queue->take().message), R"({"type":"share","text":"two"})");
  // An empty queue whose sender is still held is not closed; a connection must tell "nothing to
  // send yet" from "end now".
  EXPECT_FALSE(queue->take().closed);

  // The sender is still in `queues` here, so being listed is not enough: the receiving end has to
  // be open too.
  queue->close_receiving();  // the connection has ended
  EXPECT_FALSE(queue_to_phone(*f.hub, "a", ring));
  f.hub->queues.lock()->clear();
  EXPECT_TRUE(queue->take().closed);
}

// Uses a bare PhoneHub, so both hook slots start empty. Publishing must then do nothing, neither
// fail nor store a card.
TEST(PhoneHub, NothingIsPublishedBeforeTheHooksAreThere) {
  auto store = std::make_shared<ActivityStore>();
  // Subscribed before the hub does anything, so an event sent by one of the calls below would be
  // waiting in this receiver.
  BroadcastReceiver<ServerEvent> events = store->subscribe();
  PhoneHub hub(store, "unused", {});
  publish_phone_live(hub);
  announce_phone_change(hub);
  end_pairing(hub);
  EXPECT_TRUE(store->list().empty());
  EXPECT_FALSE(std::holds_alternative<ServerEvent>(events.try_recv()));

  // Nothing was kept back for hooks that come later either.
  int changed = 0;
  std::vector<std::string> live;
  ASSERT_TRUE(hub.phone_changed_hook.fill([&] { ++changed; }));
  ASSERT_TRUE(hub.phone_live_hook.fill([&](const PhoneLive& now) { live.push_back(phone_live_json(now)); }));
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(live.empty());
  // One announcement calls each of the two hooks exactly once.
  announce_phone_change(hub);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(live.size(), 1u);
}

// Feeds reports one after another into one session. The warned flag carries over from row to row,
// so the order of the rows is part of the test.
TEST(PhoneHub, BatteryWarnsOncePerDischarge) {
  HubFixture f;
  f.hub->sessions.lock()->emplace("a", ready_session("Pixel", 1));
  const std::string card = phone_activity_id("battery", "a", "low");
  struct Report {
    const char* json;
    bool warns;
  };
  // The first 19 warns and disarms; 18, 22 and 19 stay silent because 22 is below the re-arm level
  // of 25. The 25 re-arms, so the next 19 warns. Charging at 10 re-arms without a card, and 10 off
  // the charger then warns again.
  const Report reports[] = {
      {R"({"type":"battery","percent":30})", false},
      {R"({"type":"battery","percent":19})", true},
      {R"({"type":"battery","percent":18})", false},
      {R"({"type":"battery","percent":22})", false},
      {R"({"type":"battery","percent":19})", false},
      {R"({"type":"battery","percent":25})", false},
      {R"({"type":"battery","percent":19})", true},
      {R"({"type":"battery","percent":10,"charging":true})", false},
      {R"({"type":"battery","percent":10})", true},
      {R"({"type":"battery","percent":150})", false},
  };
  for (const Report& report : reports) {
    // Takes away the card of an earlier row, so a card found afterwards was made by this very
    // report.
    f.store->remove(card, RemovalReason::deleted);
    handle_phone_message(*f.hub, "a", "Pixel", message_of(report.json));
    EXPECT_EQ(f.store->get(card).has_value(), report.warns) << report.json;
  }
  // The last report said 150 and is kept as 100; a report without `charging` counts as not
  // charging.
  EXPECT_EQ(f.hub->sessions.lock()->at("a").battery, (BatteryStatus{100, false}));

  // No session exists for "b" yet. Unlike features and ring state, a battery report creates one.
  handle_phone_message(*f.hub, "b", "Other", message_of(R"({"type":"battery","percent":5,"charging":false})"));
  std::optional<Activity> low = f.store->get(phone_activity_id("battery", "b", "low"));
  ASSERT_TRUE(low) << "a battery report makes the session";
  EXPECT_EQ(low->title, "Phone battery low");
  EXPECT_EQ(low->subtitle, "Other \xC2\xB7 5%");
  EXPECT_EQ(low->icon, "builtin:battery-warning");
  EXPECT_EQ(low->state, ActivityState::warning);
  EXPECT_EQ(low->priority, ActivityPriority::high);
  EXPECT_EQ(low->source, "pivra.phone");
  ASSERT_TRUE(low->expires_at);
  // The card lives for 12 seconds, and the store's times are in milliseconds.
  EXPECT_EQ(*low->expires_at - low->updated_at, 12000u);
  // The session made by a battery report must not count as a connected phone; only registration
  // makes it ready.
  EXPECT_FALSE(f.hub->sessions.lock()->at("b").ready);
}

// Features and ring state are kept only for a phone that already has a session, unlike the
// battery. Long lists and long words are cut on the way in.
TEST(PhoneHub, FeaturesAndRingStateChangeOnlyAKnownSession) {
  HubFixture f;
  f.hub->clock = [] { return std::uint64_t{1000}; };
  f.hub->sessions.lock()->emplace("a", ready_session("Pixel", 1));

  // Sends 40 words, the first 40 characters long, to go past both limits. What is kept is 32
  // words, and the first is cut to 32 characters.
  std::string words = R"({"type":"features","features":[)";
  for (int i = 0; i < 40; ++i) {
    words += i == 0 ? "\"" + std::string(40, 'w') + "\"" : std::string(",\"ring\"");
  }
  words += "]}";
  handle_phone_message(*f.hub, "a", "Pixel", message_of(words));
  handle_phone_message(*f.hub, "x", "Nobody", message_of(R"({"type":"features","features":["files"]})"));
  {
    // The block ends this lock before the next message is handled, which locks the sessions
    // itself.
    auto sessions = f.hub->sessions.lock();
    ASSERT_EQ(sessions->at("a").features.size(), 32u);
    EXPECT_EQ(sessions->at("a").features[0], std::string(32, 'w'));
    EXPECT_EQ(sessions->count("x"), 0u);
  }
  EXPECT_EQ(f.take_events().size(), 2u) << "the live state is published in both cases";

  handle_phone_message(*f.hub, "a", "Pixel", message_of(R"({"type":"ring_state","ringing":true})"));
  // The fixed clock says 1000 and a ring counts for 32000 milliseconds, so the deadline is 33000.
  EXPECT_EQ(f.hub->sessions.lock()->at("a").ring_until, 33000u);
  EXPECT_TRUE(compute_phone_live(*f.hub).ringing);

  // Card and target are put in by hand: a ring_state message never creates them, it only clears
  // them when the ring has stopped.
  const std::string ring_card = phone_activity_id("ring", "a", "ring");
  ActivityInput card = phone_note_card("x", "Ringing Pixel", std::nullopt, true);
  card.id = ring_card;
  ASSERT_TRUE(f.store->upsert(card, false));
  f.hub->targets.lock()->emplace(ring_card, PhoneTarget{"a", "ring", std::nullopt});
  handle_phone_message(*f.hub, "a", "Pixel", message_of(R"({"type":"ring_state","ringing":false})"));
  EXPECT_FALSE(f.hub->sessions.lock()->at("a").ring_until);
  EXPECT_FALSE(f.store->get(ring_card));
  EXPECT_EQ(f.hub->targets.lock()->count(ring_card), 0u);
}

// Ending a pairing drops the window and the offer together, so no link stays on show for a window
// that is closed.
TEST(PhoneHub, EndingAPairingClosesTheWindowAndAnnounces) {
  HubFixture f;
  f.hub->devices.lock()->window = PairingWindow{test::key_of(3), 99};
  *f.hub->shown_offer.lock() = "pivra://pair?...";
  end_pairing(*f.hub);
  EXPECT_FALSE(f.hub->devices.lock()->window);
  EXPECT_FALSE(*f.hub->shown_offer.lock());
  std::vector<std::string> events = f.take_events();
  ASSERT_EQ(events.size(), 2u);
  // The order is fixed: the phone-changed hook first, then the live state.
  EXPECT_EQ(events[0], "phone-changed");
  // True only when the text begins with the prefix; the JSON after it is not looked at here.
  EXPECT_EQ(events[1].rfind("phone-live ", 0), 0u);
}

// Removal ends a connection by dropping its sender, not by calling into it. "z" is not in the
// paired list but has a session and a queue, which shows what happens to leftovers.
TEST(PhoneHub, RemovingAPhoneSavesDropsItsQueueAndForgetsItsSession) {
  HubFixture f({paired_device("a", 1), paired_device("b", 2)});
  auto queue = std::make_shared<OutboundQueue>([] {});
  f.hub->queues.lock()->emplace("a", OutboundSender(queue));
  f.hub->sessions.lock()->emplace("a", ready_session("A", 1));
  f.hub->sessions.lock()->emplace("z", ready_session("Z", 1));
  auto z_queue = std::make_shared<OutboundQueue>([] {});
  f.hub->queues.lock()->emplace("z", OutboundSender(z_queue));

  EXPECT_EQ(remove_phone_device(*f.hub, "a").value(), true);
  EXPECT_TRUE(queue->take().closed) << "its connection ends at its next turn";
  EXPECT_EQ(f.hub->sessions.lock()->count("a"), 0u);
  // Read back from disk, so the removal would hold after a restart as well.
  EXPECT_EQ(load_paired_devices(f.folder / "phone.json"), (std::vector<Device>{paired_device("b", 2)}));
  EXPECT_EQ(f.take_events().front(), "phone-changed");

  // The result only says whether a paired phone had the id. The queue and session of an unpaired
  // id are cleared all the same.
  EXPECT_EQ(remove_phone_device(*f.hub, "z").value(), false) << "not paired";
  EXPECT_TRUE(z_queue->take().closed);
  EXPECT_EQ(f.hub->sessions.lock()->count("z"), 0u);
}

// The limit of five applies to the list as it would be after the pairing. Replacing p3 leaves five
// and is allowed; adding p6 would make six and is refused.
TEST(PhoneHub, PairingReplacesTheSamePhoneAndRefusesASixth) {
  ParsedHello hello;
  hello.device_id = "p3";
  // An empty name from the phone is stored as "Phone".
  hello.device_name = "";
  hello.pairing = true;

  HubFixture five({paired_device("p1", 1), paired_device("p2", 2), paired_device("p3", 3), paired_device("p4", 4),
                   paired_device("p5", 5)});
  // The greatest 64-bit value as expiry, so the window stays open at whatever time the real clock
  // gives.
  five.hub->devices.lock()->window = PairingWindow{test::key_of(9), ~std::uint64_t{0}};
  *five.hub->shown_offer.lock() = "offer";
  auto again = complete_pairing(*five.hub, hello);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->name, "Phone");
  std::vector<Device> stored = load_paired_devices(five.folder / "phone.json");
  ASSERT_EQ(stored.size(), 5u);
  // A phone that pairs again gets a new record at the end of the list, with the new key, in place
  // of its old one.
  EXPECT_EQ(stored.back().id, "p3");
  EXPECT_EQ(stored.back().key, again->device_key);
  EXPECT_FALSE(five.hub->devices.lock()->window);
  EXPECT_FALSE(*five.hub->shown_offer.lock());
  EXPECT_TRUE(five.take_events().empty()) << "the registration that follows announces";

  // The successful pairing closed the window, so the next attempt needs a new one.
  five.hub->devices.lock()->window = PairingWindow{test::key_of(9), ~std::uint64_t{0}};
  hello.device_id = "p6";
  auto sixth = complete_pairing(*five.hub, hello);
  ASSERT_FALSE(sixth);
  EXPECT_EQ(sixth.error().message, "at most 5 phones can be paired");
  EXPECT_TRUE(five.hub->devices.lock()->window) << "the window stays open";
  EXPECT_EQ(load_paired_devices(five.folder / "phone.json"), stored);

  // Seven loaded from the file: even a stored phone cannot pair again, and
  // its record stays in memory and on disk.
  std::vector<Device> seven;
  for (std::uint8_t i = 1; i <= 7; ++i) seven.push_back(paired_device("q" + std::to_string(i), i));
  HubFixture crowded(seven);
  crowded.hub->devices.lock()->window = PairingWindow{test::key_of(9), ~std::uint64_t{0}};
  hello.device_id = "q2";
  // Replacing q2 would still leave seven records, above the limit, so the attempt fails without
  // dropping the old record first.
  EXPECT_FALSE(complete_pairing(*crowded.hub, hello));
  EXPECT_EQ(crowded.hub->devices.lock()->devices, seven);
}

// A phone must never hold a key its desktop forgets at the next start: when
// the record cannot be written the pairing fails, the card says why, and
// everything stays as it was, the window included.
TEST(PhoneHub, APairingThatCannotBeSavedFailsAndChangesNothing) {
  ParsedHello hello;
  hello.device_id = "p2";
  hello.device_name = "Pixel 9";
  hello.pairing = true;
  HubFixture f({paired_device("p1", 1)});
  // Puts a known phone.json on disk before the failure, so the file can be compared byte for byte
  // afterwards.
  ASSERT_TRUE(save_paired_phones(f.folder / "phone.json", {paired_device("p1", 1)}));
  const std::string stored = read_test_file(f.folder / "phone.json");
  f.hub->devices.lock()->window = PairingWindow{test::key_of(9), ~std::uint64_t{0}};
  *f.hub->shown_offer.lock() = "offer";

  // Held in an optional so that the refusal of writes can be ended right after the call, before
  // the test reads files and pairs again.
  std::optional<RefusedFileWrites> refused(std::in_place);
  auto paired = complete_pairing(*f.hub, hello);
  refused.reset();
  ASSERT_FALSE(paired);
  EXPECT_EQ(paired.error().message, "could not save the pairing");
  std::optional<Activity> card = f.store->get("pivra.phone.note.problem");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Couldn't pair Pixel 9");
  EXPECT_EQ(card->subtitle.value_or("").rfind("could not save the pairing: File too large", 0), 0u)
      << card->subtitle.value_or("");
  EXPECT_NE(card->subtitle.value_or("").find("File too large"), std::string::npos) << "the system's reason";
  EXPECT_EQ(f.hub->devices.lock()->devices, (std::vector<Device>{paired_device("p1", 1)}));
  EXPECT_TRUE(f.hub->devices.lock()->window) << "the window stays open for another try";
  EXPECT_EQ(*f.hub->shown_offer.lock(), "offer");
  EXPECT_EQ(read_test_file(f.folder / "phone.json"), stored);

  // The same Hello now succeeds, which shows that the failed try used up neither the window nor
  // the place in the list.
  auto again = complete_pairing(*f.hub, hello);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(load_paired_devices(f.folder / "phone.json").size(), 2u);
}

// A phone may reconnect before its old connection has noticed the end. Teardown therefore has to
// compare its own queues with the registered ones and leave a newer connection's entries alone.
TEST(PhoneHub, AReplacedConnectionLeavesTheSessionToTheNewerOne) {
  HubFixture f({paired_device("a", 1)});
  // Both connections have the device id "a"; only the name and the queue objects tell them apart.
  auto connection = [](const char* name) {
    return ConnectionQueues{"a", name, std::make_shared<OutboundQueue>([] {}), std::make_shared<FileQueue>([] {})};
  };
  ConnectionQueues first = connection("First");
  ConnectionQueues second = connection("Second");
  register_connection(*f.hub, first);
  register_connection(*f.hub, second);
  EXPECT_TRUE(first.outbound->take().closed) << "the newer connection's sender replaced the older one's";
  EXPECT_FALSE(second.outbound->take().closed);

  // The late teardown of the older connection must leave the phone connected, under the newer name
  // and with the newer file queue.
  tear_down_connection(*f.hub, first);
  EXPECT_TRUE(compute_phone_live(*f.hub).connected);
  EXPECT_EQ(compute_phone_live(*f.hub).name, "Second");
  {
    std::lock_guard lock(f.hub->files->lock);
    EXPECT_EQ(f.hub->files->content.file_queues.at("a"), second.files);
  }

  tear_down_connection(*f.hub, second);
  EXPECT_FALSE(compute_phone_live(*f.hub).connected);
  EXPECT_TRUE(f.hub->queues.lock()->empty());
  std::lock_guard lock(f.hub->files->lock);
  EXPECT_TRUE(f.hub->files->content.file_queues.empty());
  // Teardown also records when the phone was last seen; the paired record started without a time.
  EXPECT_TRUE(f.hub->devices.lock()->devices[0].last_seen);
}

} // namespace
} // namespace pivra
