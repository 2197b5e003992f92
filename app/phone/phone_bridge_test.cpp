// The bridge over real loopback sockets, with the simulated phone: how every
// connection ends, the limits on connections and frames, and the order of
// what a registered connection does.

#include "app/phone/phone_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/phone/phone_cards.h"
#include "app/phone/phone_pairing.h"
#include "app/phone/phone_test_support.h"
#include "phone/sim/sim_phone.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using test::BridgeFixture;
using test::ConnectionEnd;
using test::Gate;
using test::key_of;
using test::paired_device;

constexpr const char* kLoopback = "127.0.0.1";

// What HubFixture::next_end gives for an orderly end and for an end text.
std::optional<ConnectionEnd> orderly() { return ConnectionEnd(); }
// The two levels of optional must stay apart: an empty outer value means that no end was reported
// in time, while a ConnectionEnd without a text inside it means an orderly end. Returning a bare
// std::nullopt from orderly() would give the first, not the second.
std::optional<ConnectionEnd> ended(const char* text) { return ConnectionEnd(text); }

// Gives the four-byte length that precedes a frame, most significant byte first. 65537 is
// 0x00010001 and becomes 00 01 00 01; 100 becomes 00 00 00 64 in hex.
std::vector<std::uint8_t> header_of(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

// The view's iterators do not convert to bytes, so the braces choose the iterator-range
// constructor and not a list of two elements.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A paired phone "pixel" with key_of(1), connected and registered (the
// desktop registers a connection right after writing `features`).
void reconnect(BridgeFixture& f, sim::SimPhone& phone) {
  phone.set_identity("pixel", "Pixel 8");
  phone.set_device_key(key_of(1));
  // A failed ASSERT here returns from this helper alone; the calling test or lambda carries on
  // after it.
  ASSERT_TRUE(phone.reconnect(kLoopback, f.port)) << "the phone could not connect";
  // Registration happens on the bridge's side after the phone has its handshake answer, so a test
  // that queues a message or removes the phone at once could be too early. The entry in `queues`
  // is the sign that the connection is registered.
  ASSERT_TRUE(f.wait_until([&] { return f.hub->queues.lock()->count("pixel") == 1; }));
}

// One row of the table below. `prepare` changes the hub before the bridge starts, `act` plays the
// phone against the running bridge, and `end` is compared with the next report that `act` has not
// already taken. An `end` of std::nullopt stands for an orderly end.
struct EndCase {
  const char* name;
  std::function<void(BridgeFixture&)> prepare;
  std::function<void(BridgeFixture&, sim::SimPhone&)> act;
  ConnectionEnd end;
  bool announces;  // the connection got as far as registration
};

// Each row gets its own fixture, so limits, paired phones and sessions do not carry over from one
// case to the next. An ASSERT that fails inside a row's lambda leaves that lambda, and the loop
// still goes on to check the end.
TEST(PhoneBridge, EveryConnectionEndsWithItsText) {
  // A short handshake limit makes the timeout rows finish in about a third of a second. It is set
  // in `prepare`, before there is a listener to take a connection.
  auto quick_handshake = [](BridgeFixture& f) { f.hub->limits.handshake = 300ms; };
  auto nothing = [](BridgeFixture&) {};
  auto five_paired_and_a_window = [](BridgeFixture& f) {
    auto devices = f.hub->devices.lock();
    // The fixture already holds "pixel", so adding p2 to p5 brings the list to exactly five
    // phones, with keys 2 to 5 beside pixel's key 1.
    for (std::uint8_t i = 2; i <= 5; ++i) devices->devices.push_back(paired_device("p" + std::to_string(i), i));
    // The end time is the largest 64-bit value, so the window is still open whatever the hub's
    // clock says, and the limit on phones is what decides the case.
    devices->window = PairingWindow{key_of(7), ~std::uint64_t{0}};
  };

  const EndCase cases[] = {
      {"silence", quick_handshake,
       [](BridgeFixture& f, sim::SimPhone& p) { ASSERT_TRUE(p.connect(kLoopback, f.port)); },
       "handshake timed out", false},
      {"half a frame", quick_handshake,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         std::vector<std::uint8_t> half = header_of(100);
         // Four header bytes announce 100 and ten payload bytes follow, 14 in total, so 90 are
         // still missing. The handshake limit therefore has to cover a frame that has begun, not
         // just a socket that says nothing.
         half.resize(14, 'x');
         ASSERT_TRUE(p.write_bytes(half));
       },
       "handshake timed out", false},
      {"length 0", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // No payload follows the header, so the length alone must end the connection; a bridge
         // that waited for more would report a timeout instead.
         ASSERT_TRUE(p.write_bytes(header_of(0)));
       },
       "invalid frame", false},
      {"length 65,537", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // One more than 65,536. The refusal has to come from the header, before a payload of that
         // size is waited for.
         ASSERT_TRUE(p.write_bytes(header_of(65537)));
       },
       "invalid frame", false},
      {"closed in the handshake", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // Ten bytes are announced and none sent, so the close arrives in the middle of a frame
         // and the read reports the end of the stream.
         ASSERT_TRUE(p.write_bytes(header_of(10)));
         p.close();
       },
       "End of file", false},
      {"not a Hello", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The frame is well formed and its type is right, but the other fields of a Hello are
         // absent, so reading the message fails and not the framing.
         ASSERT_TRUE(p.write_frame(bytes_of(R"({"type":"hello"})")));
       },
       "invalid message", false},
      {"a Welcome", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // A Welcome is the desktop's answer to a Hello, so it is not accepted as the phone's
         // opening message.
         ASSERT_TRUE(p.write_frame(bytes_of(
             R"({"type":"welcome","v":1,"desktop_name":"x","nonce":"AAAAAAAAAAAAAAAAAAAAAA","proof":"AA"})")));
       },
       "invalid message", false},
      {"version 2", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The id and the key are those of the paired phone; the final argument, the version, is
         // what gets this Hello refused.
         ASSERT_TRUE(p.write_frame(bytes_of(sim::write_hello("pixel", "P", false, key_of(1), {}, 2))));
       },
       "unsupported protocol version", false},
      {"unknown phone", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         p.set_identity("stranger", "S");
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The key belongs to the paired phone "pixel", but the id is not on the list, so a good
         // key does not help an unlisted id.
         EXPECT_FALSE(p.hello(false, key_of(1)));
       },
       "unknown phone or no pairing in progress", false},
      {"pairing with no window", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         p.set_identity("pixel", "P");
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // "pixel" is already paired and this is its own key, yet a Hello that asks for pairing
         // still needs an open window.
         EXPECT_FALSE(p.hello(true, key_of(1)));
       },
       "unknown phone or no pairing in progress", false},
      {"wrong proof, no Welcome", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         p.set_identity("pixel", "P");
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The fixture paired "pixel" with key_of(1), so a proof made with key_of(2) cannot match.
         // The phone sees nothing but the close; the reason appears in the bridge's own report.
         Status said = p.hello(false, key_of(2));
         ASSERT_FALSE(said);
         EXPECT_EQ(said.error().message, "closed") << "not a byte comes back";
       },
       "authentication failed", false},
      {"replayed Hello", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         p.close();
         // Taking the first connection's end here leaves the replayed connection's end as the next
         // one for the loop to compare.
         EXPECT_EQ(f.next_end(), ended("End of file"));
         // The first connection did register and announce. Its events are dropped so that the
         // check for silence before registration sees the second connection alone.
         f.take_events();
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The same Hello was accepted a moment ago with the right key, so what is refused is its
         // second use, with the same text as a wrong proof.
         ASSERT_TRUE(p.replay_hello());
         auto welcome = p.read_frame(10s);
         ASSERT_FALSE(welcome);
         EXPECT_EQ(welcome.error().message, "closed");
       },
       "authentication failed", false},
      {"no random bytes", [](BridgeFixture& f) { f.hub->random = [](std::span<std::uint8_t>) { return false; }; },
       [](BridgeFixture& f, sim::SimPhone& p) {
         p.set_identity("pixel", "P");
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The id and key are good, so the failing random source set in `prepare` is what stops
         // the handshake.
         EXPECT_FALSE(p.hello(false, key_of(1)));
       },
       "could not draw random bytes", false},
      {"a sixth phone, after its Welcome", five_paired_and_a_window,
       [](BridgeFixture& f, sim::SimPhone& p) {
         p.set_identity("sixth", "Sixth");
         ASSERT_TRUE(p.connect(kLoopback, f.port));
         // The limit of five is applied after the handshake has answered, so hello() succeeds and
         // the refusal shows as a close that follows it.
         ASSERT_TRUE(p.hello(true, key_of(7))) << "the Welcome comes first";
         EXPECT_TRUE(p.closed_within(10s));
         EXPECT_EQ(f.hub->devices.lock()->devices.size(), 5u);
         EXPECT_TRUE(f.hub->devices.lock()->window) << "the window stays open";
       },
       "at most 5 phones can be paired", false},
      {"quiet", [](BridgeFixture& f) { f.hub->limits.quiet = 300ms; }, reconnect, "phone went quiet", true},
      {"an altered frame", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         // Unlike an unknown message type, which is dropped, a frame that fails to decrypt ends
         // the connection.
         ASSERT_TRUE(p.send_altered(R"({"type":"ping"})"));
       },
       "could not decrypt frame", true},
      {"a sealed payload shorter than its tag", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         // Fifteen is an acceptable frame length, so the frame is read whole and the refusal comes
         // from decryption, which has too few bytes to hold a tag.
         ASSERT_TRUE(p.write_frame(std::vector<std::uint8_t>(15, 1)));
       },
       "could not decrypt frame", true},
      {"length 65,537 after registration", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         ASSERT_TRUE(p.write_bytes(header_of(65537)));
       },
       "invalid frame", true},
      {"the phone closes", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         p.close();
       },
       "End of file", true},
      {"a phone that stops reading", [](BridgeFixture& f) { f.hub->limits.write = 300ms; },
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         // 300 messages of 60,000 characters are about 18 MB, while each one stays below the
         // 65,536-byte frame length. The phone reads none of them, so a write stalls and the 300
         // ms write limit runs out.
         const std::string text(60000, 'x');
         // More than the socket buffers hold; queueing fails once the
         // connection has ended.
         for (int i = 0; i < 300; ++i) {
           if (!queue_to_phone(*f.hub, "pixel", DesktopMessage{DesktopMessage::Share{text}})) break;
         }
       },
       "write timed out", true},
      {"the bridge stops", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         stop_phone_bridge(*f.hub);
         EXPECT_TRUE(p.closed_within(10s));
       },
       std::nullopt, true},
      {"the phone is removed", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         EXPECT_EQ(remove_phone_device(*f.hub, "pixel").value(), true);
         EXPECT_TRUE(p.closed_within(10s));
       },
       std::nullopt, true},
      {"a newer connection of the same phone", nothing,
       [](BridgeFixture& f, sim::SimPhone& p) {
         reconnect(f, p);
         sim::SimPhone newer;
         reconnect(f, newer);
         EXPECT_TRUE(p.closed_within(10s));
         // The older connection's end is taken here, which leaves the newer one's "End of file"
         // for the loop to compare with the row.
         EXPECT_EQ(f.next_end(), orderly()) << "the older one ends without a text";
         // Both connections belong to "pixel", so the older one's clean-up must not clear the
         // session that the newer one has taken over.
         EXPECT_TRUE(compute_phone_live(*f.hub).connected) << "the session stays with the newer one";
         EXPECT_TRUE(newer.ping());
         // The newer connection has to be closed as well, or there would be no second end to
         // report and the connection count would not return to 0.
         newer.close();
       },
       "End of file", true},
  };

  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeFixture f({paired_device("pixel", 1, "Pixel 8")});
    c.prepare(f);
    ASSERT_NE(f.start(), 0);
    // Starting the bridge may announce too. Clearing those events here means that what is found
    // later came from the connection.
    f.take_events();
    sim::SimPhone phone;
    c.act(f, phone);
    std::optional<ConnectionEnd> end = f.next_end();
    ASSERT_TRUE(end) << "the connection did not end";
    EXPECT_EQ(*end, c.end);
    if (!c.announces) {
      EXPECT_EQ(f.take_events(), std::vector<std::string>()) << "nothing before registration";
    }
    // The report of an end and the release of the connection's place are separate steps, so the
    // count is waited for and not read once.
    EXPECT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 0; }));
  }
}

// Two connections end here, one orderly through removal and one with an error. Comparing the whole
// captured text shows that the first wrote nothing and the second wrote exactly one line.
TEST(PhoneBridge, OnlyOrderlyEndsAreSilent) {
  BridgeFixture f({paired_device("pixel", 1)});
  f.hub->connection_ended = nullptr;  // the default report on standard error
  ASSERT_NE(f.start(), 0);
  testing::internal::CaptureStderr();
  {
    sim::SimPhone phone;
    reconnect(f, phone);
    ASSERT_EQ(remove_phone_device(*f.hub, "pixel").value(), true);
    EXPECT_TRUE(phone.closed_within(10s));
    // The first connection must be gone before the second is made, so that the two ends cannot
    // overlap.
    EXPECT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 0; }));
    ASSERT_TRUE(phone.connect(kLoopback, f.port));
    ASSERT_TRUE(phone.write_bytes(header_of(0)));
    EXPECT_TRUE(phone.closed_within(10s));
    EXPECT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 0; }));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] phone connection closed: invalid frame\n");
}

// The window's end is exclusive: with an end of 5000, a Hello at 4999 is accepted and one at 5000
// is refused as if no window were open. The clock returns a fixed value, so the result does not
// depend on how long the handshake takes.
TEST(PhoneBridge, PairingIsTakenUntilTheMillisecondTheWindowEnds) {
  for (std::uint64_t now : {4999u, 5000u}) {
    BridgeFixture f;
    f.hub->clock = [now] { return now; };
    f.hub->devices.lock()->window = PairingWindow{key_of(7), 5000};
    ASSERT_NE(f.start(), 0);
    sim::SimPhone phone("newcomer");
    ASSERT_TRUE(phone.connect(kLoopback, f.port));
    Status said = phone.hello(true, key_of(7));
    EXPECT_EQ(said.ok(), now == 4999) << now;
    if (now == 5000) {
      EXPECT_EQ(f.next_end(), ended("unknown phone or no pairing in progress"));
    }
  }
}

TEST(PhoneBridge, RegistrationAnnouncesAndTheLoopAnswersInOrder) {
  BridgeFixture f({paired_device("pixel", 1, "Pixel 8")});
  std::atomic<std::uint64_t> now{7000};  // read by the connection's thread
  f.hub->clock = [&now] { return now.load(); };
  ASSERT_NE(f.start(), 0);
  f.take_events();

  sim::SimPhone phone;
  reconnect(f, phone);
  // The queue entry that reconnect() waits for can exist before the announcements are made, so the
  // events are collected after the live event has arrived.
  ASSERT_TRUE(f.wait_for_event(
      [](const std::string& e) { return e.find(R"("connected":true)") != std::string::npos; }));
  std::vector<std::string> events = f.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "phone-changed");
  EXPECT_EQ(events[1],
            R"(phone-live {"connected":true,"name":"Pixel 8","battery":null,"ringing":false,"can_ring":false,)"
            R"("can_share":false,"can_files":false})");
  // Registration writes the clock's time to the file on disk, not just to the hub's list in
  // memory.
  EXPECT_EQ(load_paired_devices(f.folder / "phone.json").at(0).last_seen, 7000u);

  // An unknown type and a message that does not read are dropped; the next
  // frame is handled as usual.
  ASSERT_TRUE(phone.send_message(R"({"type":"selfie"})"));
  ASSERT_TRUE(phone.send_message(R"({"type":"battery","percent":"full"})"));
  ASSERT_TRUE(phone.send_message(R"({"type":"features","features":["ring","files"]})"));
  // Messages of one connection are handled in order, so an answered ping shows that the features
  // message before it has taken effect. That is why can_ring can be read below without waiting.
  ASSERT_TRUE(phone.ping());
  EXPECT_TRUE(compute_phone_live(*f.hub).can_ring);

  // Queued messages leave in their order.
  ASSERT_TRUE(queue_to_phone(*f.hub, "pixel", DesktopMessage{DesktopMessage::Ring{true}}));
  ASSERT_TRUE(queue_to_phone(*f.hub, "pixel", DesktopMessage{DesktopMessage::Share{"two"}}));
  EXPECT_EQ(phone.receive_message(10s).value(), R"({"type":"ring","on":true})");
  EXPECT_EQ(phone.receive_message(10s).value(), R"({"type":"share","text":"two"})");

  // Moving the clock before the close tells the two writes of last_seen apart: 7000 from
  // registration, 9000 from the end of the connection.
  now = 9000;
  phone.close();
  EXPECT_EQ(f.next_end(), ended("End of file"));
  EXPECT_FALSE(compute_phone_live(*f.hub).connected);
  EXPECT_EQ(load_paired_devices(f.folder / "phone.json").at(0).last_seen, 9000u);
  // The session entry outlives the connection, but its features are cleared; at() would throw if
  // the entry itself had gone.
  EXPECT_TRUE(f.hub->sessions.lock()->at("pixel").features.empty());
}

// A registered phone whose connection's loop can be held inside the
// handling of a message.
class HeldLoop {
 public:
  explicit HeldLoop(BridgeFixture& f) {
    // The hook is in place before the bridge starts. While hold_ is false it passes straight
    // through, so starting and registering are not blocked.
    f.before_live = [this] {
      if (hold_) gate_.wait();
    };
    // A fatal ASSERT cannot be used in a constructor, since it returns from the function, so the
    // failure is added without leaving.
    if (f.start() == 0) ADD_FAILURE() << "the bridge did not start";
    reconnect(f, phone);
  }

  // Returns once the loop is inside the handling of a battery report.
  void hold() {
    // The flag goes up before the battery report is sent; set later, the loop could pass the hook
    // without stopping.
    hold_ = true;
    ASSERT_TRUE(phone.send_message(R"({"type":"battery","percent":80})"));
    ASSERT_TRUE(gate_.wait_for_waiter());
    // The loop is already waiting at the gate and stays there. Lowering the flag lets later calls
    // of the hook through, for instance those from another thread that announces something.
    hold_ = false;
  }
  void release() { gate_.open(); }

  sim::SimPhone phone;

 private:
  Gate gate_;
  // Written by the test's thread and read wherever the hook runs, hence atomic.
  std::atomic<bool> hold_{false};
};

// While the loop is held, both a queued message and the stop become ready. On release the loop
// must choose the stop, so the phone sees a close and not the ring request.
TEST(PhoneBridge, ShutdownBeatsAReadyOutboundMessage) {
  BridgeFixture f({paired_device("pixel", 1)});
  HeldLoop held(f);
  sim::SimPhone& phone = held.phone;
  held.hold();
  ASSERT_TRUE(queue_to_phone(*f.hub, "pixel", DesktopMessage{DesktopMessage::Ring{true}}));
  // Stopping runs on a thread of its own so that this one stays free to release the held loop,
  // even if the stop has to wait for something the loop holds.
  std::thread stopping([&] { stop_phone_bridge(*f.hub); });
  // The loop is released after the stop has emptied `server`. Released earlier, it could properly
  // send the message first and the test would prove nothing.
  ASSERT_TRUE(f.wait_until([&] { return !f.hub->server.lock()->has_value(); }));
  held.release();
  stopping.join();

  auto frame = phone.read_frame(10s);
  ASSERT_FALSE(frame) << "the ring request was written";
  EXPECT_EQ(frame.error().message, "closed");
  EXPECT_EQ(f.next_end(), orderly());
}

// Phones have places of their own: with every one taken, a third paired
// phone's Hello is answered by closing the connection, until one ends.
TEST(PhoneBridge, WithEveryPhonePlaceTakenAnotherPhoneIsRefusedUntilOneEnds) {
  BridgeFixture f({paired_device("pixel", 1), paired_device("tab", 2, "Tab"), paired_device("pad", 3, "Pad")});
  f.hub->limits.max_connections = 2;
  ASSERT_NE(f.start(), 0);
  sim::SimPhone pixel;
  reconnect(f, pixel);
  sim::SimPhone tab("tab", "Tab");
  tab.set_device_key(key_of(2));
  ASSERT_TRUE(tab.reconnect(kLoopback, f.port));
  ASSERT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 2; }));

  sim::SimPhone third("pad", "Pad");
  third.set_device_key(key_of(3));
  // "pad" is paired and uses its own key, so the lack of a free place is the sole reason for the
  // refusal. The reported text carries the configured limit, 2.
  Status refused = third.reconnect(kLoopback, f.port);
  ASSERT_FALSE(refused);
  EXPECT_EQ(f.next_end(), ended("at most 2 phones can be connected at once"));
  EXPECT_TRUE(pixel.ping()) << "the phones stay";
  EXPECT_TRUE(tab.ping());

  pixel.close();
  EXPECT_EQ(f.next_end(), ended("End of file"));
  // The end is reported before the place is known to be free, so trying again without this wait
  // could be refused once more.
  ASSERT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 1; }));
  ASSERT_TRUE(third.reconnect(kLoopback, f.port));
  EXPECT_TRUE(third.ping());
}

// A socket connected to the bridge from `source` (a loopback address of
// another device); -1 when it could not be.
int connect_from(const std::string& source, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, kLoopback, &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sockets of other devices (other loopback addresses) that never finish a
// handshake, each opened again as soon as the bridge drops it: half of them
// say nothing, half write a frame's bytes one at a time, slowly.
class Crowd {
 public:
  Crowd(std::uint16_t port, const std::vector<std::string>& sources, int per_source) {
    // Odd positions are slow: three per source gives silent, slow, silent, and four gives two of
    // each. The list is complete before the thread starts, which then uses it without a lock.
    for (const std::string& source : sources)
      for (int i = 0; i < per_source; ++i) sockets_.push_back(Socket{source, i % 2 == 1});
    thread_ = std::thread([this, port] { run(port); });
  }
  ~Crowd() {
    // The loop notices the flag after a poll of at most 50 ms and closes its own sockets before
    // the join returns.
    stop_ = true;
    thread_.join();
  }
  std::size_t opened() const { return opened_.load(); }

 private:
  struct Socket {
    std::string source;
    bool slow = false;
    // -1 marks a socket to open at the next turn, whether it was dropped, failed to connect or has
    // not been opened yet.
    int fd = -1;
    std::size_t written = 0;
  };

  void open(Socket& socket, std::uint16_t port) {
    socket.written = 0;
    socket.fd = connect_from(socket.source, port);
    if (socket.fd >= 0) ++opened_;
  }

  void run(std::uint16_t port) {
    // A frame of 100 bytes announced, its bytes following one by one.
    const std::vector<std::uint8_t> slow_bytes = [] {
      std::vector<std::uint8_t> bytes = header_of(100);
      // Four header bytes and 100 of payload. At one byte each 300 ms the frame would take about
      // 31 seconds to complete.
      bytes.resize(104, 'x');
      return bytes;
    }();
    auto next_drip = std::chrono::steady_clock::now();
    while (!stop_) {
      for (Socket& socket : sockets_)
        if (socket.fd < 0) open(socket, port);
      std::vector<pollfd> fds;
      // One entry per socket in the same order, closed ones included, so that index i means the
      // same socket in both lists. poll() ignores entries whose descriptor is negative.
      for (const Socket& socket : sockets_) fds.push_back({socket.fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 50);
      bool dropped = false;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char byte = 0;
        if (::recv(fds[i].fd, &byte, 1, MSG_DONTWAIT) > 0) continue;  // never happens: nothing is answered
        ::close(sockets_[i].fd);
        sockets_[i].fd = -1;
        dropped = true;
      }
      if (std::chrono::steady_clock::now() >= next_drip) {
        // Adding to the planned time, not to the present one, keeps the average pace when a turn
        // runs late.
        next_drip += 300ms;
        for (Socket& socket : sockets_) {
          if (!socket.slow || socket.fd < 0 || socket.written >= slow_bytes.size()) continue;
          // The bridge may have closed this socket already: MSG_NOSIGNAL turns that into an error
          // instead of a SIGPIPE that would end the process. A byte counts as written once send()
          // has taken it.
          if (::send(socket.fd, &slow_bytes[socket.written], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++socket.written;
        }
      }
      // Without a pause, sockets that are dropped as soon as they open would make this loop spin.
      if (dropped) std::this_thread::sleep_for(5ms);
    }
    for (Socket& socket : sockets_)
      if (socket.fd >= 0) ::close(socket.fd);
  }

  std::vector<Socket> sockets_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> opened_{0};
  std::thread thread_;
};

TEST(PhoneBridge, SilentAndSlowSocketsOfOtherDevicesNeverKeepThePairedPhoneOut) {
  BridgeFixture f({paired_device("pixel", 1)});
  ASSERT_NE(f.start(), 0);
  // Twelve sockets from four addresses, more than the bridge's eight phone places.
  Crowd crowd(f.port, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 3);
  ASSERT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) >= 12; })) << "the crowd holds its sockets";
  // Its silent sockets are dropped at the first-byte limit and opened again.
  ASSERT_TRUE(f.wait_until([&] { return crowd.opened() > 12u; })) << "the crowd keeps coming back";

  std::chrono::milliseconds slowest{0};
  int served = 0;
  for (int i = 0; i < 20; ++i) {
    sim::SimPhone phone;
    phone.set_identity("pixel", "Pixel 8");
    phone.set_device_key(key_of(1));
    const auto started = std::chrono::steady_clock::now();
    Status connected = phone.reconnect(kLoopback, f.port);
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started));
    // The message is evaluated when the check fails, so error() is not called on a successful
    // result.
    EXPECT_TRUE(connected) << "connection " << i << ": " << connected.error().message;
    // Being served means an answered ping, not just a completed handshake.
    if (connected && phone.ping()) ++served;
    phone.close();
  }
  EXPECT_EQ(served, 20);
  EXPECT_GT(crowd.opened(), 12u) << "the crowd kept coming back";
  std::printf("20 connections of the phone among %zu sockets of the crowd; the slowest took %lld ms\n",
              crowd.opened(), static_cast<long long>(slowest.count()));
  ::testing::Test::RecordProperty("slowest_phone_connection_ms", static_cast<int>(slowest.count()));
}

// Sockets opened one after another from the crowd's addresses, a few held
// at a time and closed without a word.
class Churn {
 public:
  Churn(std::uint16_t port, std::vector<std::string> sources) : sources_(std::move(sources)) {
    thread_ = std::thread([this, port] { run(port); });
  }
  ~Churn() {
    stop_ = true;
    thread_.join();
  }
  std::size_t opened() const { return opened_.load(); }

 private:
  void run(std::uint16_t port) {
    // Sixteen slots used in turn: each new socket replaces the oldest, so at 2 ms a step a socket
    // lives for roughly 32 ms.
    std::vector<int> held(16, -1);
    std::size_t next = 0;
    while (!stop_) {
      int& fd = held[next % held.size()];
      if (fd >= 0) ::close(fd);
      fd = connect_from(sources_[next % sources_.size()], port);
      if (fd >= 0) ++opened_;
      ++next;
      std::this_thread::sleep_for(2ms);  // the churn's pace, a few hundred sockets a second
    }
    for (int fd : held)
      if (fd >= 0) ::close(fd);
  }

  std::vector<std::string> sources_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> opened_{0};
  std::thread thread_;
};

// Another device on the network using forty addresses, each re-opening
// silent and slow sockets, and a churn of new ones: the paired phone, whose
// Hello comes a while after it connects, is served nearly every time. With
// eight places shared by handshakes and phones it got in 0 times in 10 at
// either pace.
TEST(PhoneBridge, FortyOtherAddressesAndAChurnOfSocketsNeverKeepThePairedPhoneOut) {
  BridgeFixture f({paired_device("pixel", 1)});
  ASSERT_NE(f.start(), 0);
  std::vector<std::string> sources;
  for (int i = 2; i <= 41; ++i) sources.push_back("127.0.0." + std::to_string(i));
  Crowd crowd(f.port, sources, 4);
  Churn churn(f.port, sources);
  // Three quarters of the 160 is enough to go on, because some sockets are between being dropped
  // and being opened again at a given moment.
  ASSERT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) >= 120; }, 60s))
      << "the crowd holds its sockets: " << phone_connection_count(*f.hub);

  for (const std::chrono::milliseconds hello_after : {20ms, 100ms}) {
    int served = 0;
    for (int i = 0; i < 10; ++i) {
      sim::SimPhone phone("pixel", "Pixel 8");
      // A failed connection is not retried and counts as not served; one such miss in ten is
      // allowed below.
      if (!phone.connect(kLoopback, f.port)) continue;
      std::this_thread::sleep_for(hello_after);  // the phone's own pace, not a wait for the bridge
      if (phone.hello(false, key_of(1)) && phone.ping()) ++served;
      phone.close();
    }
    EXPECT_GE(served, 9) << "Hello " << hello_after.count() << " ms after connecting";
  }
  // More than 160 openings means that at least one socket of the crowd was dropped and came back.
  EXPECT_GT(crowd.opened(), 160u) << "the crowd kept coming back";
  EXPECT_GT(churn.opened(), 100u);
}

// What this process holds now: open descriptors, and resident memory in KiB.
std::size_t open_descriptors() {
  std::error_code error;
  // Listing the directory opens a descriptor of its own, which appears in the counts before and
  // after alike and so cancels out.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd", error),
                                                std::filesystem::directory_iterator()));
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// 3,000 sockets of another device opened and closed at once. The phone's
// connection comes after them in the listener's queue, so once it is served
// the bridge has taken every one of them.
TEST(PhoneBridge, ABurstOfConnectAndCloseLeavesTheBridgeServingWithBoundedDescriptorsAndMemory) {
  BridgeFixture f({paired_device("pixel", 1)});
  ASSERT_NE(f.start(), 0);
  {
    // Leaving the block closes this phone, and the wait below lets its connection go before the
    // starting figures are taken.
    sim::SimPhone first;  // the runtime's threads and buffers are in place before counting
    reconnect(f, first);
  }
  ASSERT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 0; }));
  const std::size_t descriptors = open_descriptors();
  const long resident = resident_kib();

  int connected = 0;
  for (int i = 0; i < 3000; ++i) {
    const int fd = connect_from("127.0.0.2", f.port);
    if (fd < 0) continue;
    ++connected;
    ::close(fd);
  }
  EXPECT_EQ(connected, 3000);

  sim::SimPhone phone;
  reconnect(f, phone);
  EXPECT_TRUE(phone.ping());
  phone.close();
  ASSERT_TRUE(f.wait_until([&] { return phone_connection_count(*f.hub) == 0; }, 60s));
  // Descriptors may be released a little after the connection count reaches 0, so the number is
  // polled until it is back at or below the starting one.
  EXPECT_TRUE(f.wait_until([&] { return open_descriptors() <= descriptors; }, 60s))
      << open_descriptors() << " descriptors open, " << descriptors << " before";
  const long grown = resident_kib() - resident;
  std::printf("resident memory grew by %ld KiB over 3,000 connections\n", grown);
  // The limit is 32 MiB, about 11 KiB for each of the 3,000 connections, so memory kept per closed
  // connection would soon show.
  EXPECT_LT(grown, 32 * 1024);
}

TEST(PhoneBridge, AFloodingPhoneIsReadOnlyAsFastAsItIsHandled) {
  BridgeFixture f({paired_device("pixel", 1)});
  HeldLoop held(f);
  sim::SimPhone& phone = held.phone;
  held.hold();
  // Frames of nearly 64 KiB that the desktop would drop once read.
  const std::vector<std::uint8_t> frame =
      phone.sealed_frame(R"({"type":"unknown","pad":")" + std::string(65000, 'x') + "\"}");
  // A cap of 256 MiB on what the phone writes, far above the 40 MiB allowed below, so a bridge
  // that kept reading would be caught while the test still ends.
  constexpr std::size_t kMost = 256u << 20;
  const std::size_t written = phone.write_until_full(frame, kMost, 1000ms);
  // Sixteen frames in the channel, one being read, and the socket buffers.
  EXPECT_LT(written, std::size_t{40} << 20);
  // The loop has to run again before it can notice the close and end; the kind of end is left open
  // here.
  held.release();
  phone.close();
  EXPECT_TRUE(f.next_end());
}

TEST(PhoneBridge, AMessageQueuedNowAndThenKeepsASilentPhoneConnected) {
  BridgeFixture f({paired_device("pixel", 1)});
  f.hub->limits.quiet = 3s;
  ASSERT_NE(f.start(), 0);
  sim::SimPhone phone;
  reconnect(f, phone);
  // Four seconds of turns a quarter of a second apart: each turn starts the
  // quiet timer again.
  for (int i = 0; i < 16; ++i) {
    // Sixteen turns of 250 ms make four seconds, longer than the three-second quiet limit. Since
    // the phone sends nothing in that time, the connection survives only if the desktop's own
    // messages restart the timer.
    ASSERT_TRUE(queue_to_phone(*f.hub, "pixel", DesktopMessage{DesktopMessage::Ring{false}}));
    ASSERT_TRUE(phone.receive_message(10s)) << i;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_FALSE(f.next_end(0ms));
  EXPECT_EQ(f.next_end(60s), ended("phone went quiet"));
}

TEST(PhoneBridge, StartingTwiceOrOnATakenPortAndStopping) {
  BridgeFixture f;
  ASSERT_NE(f.start(), 0);
  f.take_events();
  // Port 0 would ask for a fresh port, so getting the fixture's port back shows that no second
  // listener was bound.
  Result<std::string> again = start_phone_bridge(f.hub, f.runtime, 0, kLoopback);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "127.0.0.1:" + std::to_string(f.port));
  EXPECT_TRUE(f.take_events().empty()) << "nothing bound, nothing announced";

  BridgeFixture other;
  Result<std::string> taken = start_phone_bridge(other.hub, other.runtime, f.port, kLoopback);
  ASSERT_FALSE(taken);
  const std::string text = "could not listen on 127.0.0.1:" + std::to_string(f.port) + ": Address already in use";
  EXPECT_EQ(taken.error().message, text);
  EXPECT_EQ(build_phone_status(*other.hub).error, text);
  std::vector<std::string> events = other.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "phone-changed");

  // The .invalid domain is reserved and does not resolve. The resolver's wording differs between
  // systems, so just the start of the text is compared.
  Result<std::string> nowhere = start_phone_bridge(other.hub, other.runtime, 0, "no-such-host.invalid");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().message.rfind("could not listen on no-such-host.invalid:0: ", 0), 0u)
      << nowhere.error().message;

  stop_phone_bridge(*f.hub);
  PhoneStatus stopped = build_phone_status(*f.hub);
  EXPECT_FALSE(stopped.running);
  EXPECT_FALSE(stopped.address);
  // The listening socket may close shortly after the stop returns, so connecting is tried with a
  // new phone each time until it fails.
  EXPECT_TRUE(f.wait_until([&] {
    sim::SimPhone late;
    return !late.connect(kLoopback, f.port);
  })) << "the listener closes";
}

} // namespace
} // namespace pivra
