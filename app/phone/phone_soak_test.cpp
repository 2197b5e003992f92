// A bounded soak of the bridge: eight simulated phones, three of them
// hostile, connect, reconnect and drop while commands queue messages, pair
// and ask for the status. Afterwards no connection is counted, no descriptor
// is left open and the heap has not grown. It runs for PIVRA_SOAK_SECONDS
// (10 by default; `make soak` runs 60).

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/phone/phone_pairing.h"
#include "app/phone/phone_test_support.h"
#include "phone/sim/sim_phone.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapIsMeasurable = false;  // the sanitizers keep freed memory
#else
constexpr bool kHeapIsMeasurable = true;
#endif

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::chrono::seconds soak_time() {
  const char* set = std::getenv("PIVRA_SOAK_SECONDS");
  return std::chrono::seconds(set ? std::max(1, std::atoi(set)) : 10);
}

std::string device_of(int phone) { return "phone-" + std::to_string(phone); }

// A well-behaved phone: it connects, talks, listens and goes away in turns.
void good_phone(int number, std::uint16_t port, Clock::time_point until, std::atomic<int>& sessions) {
  std::mt19937 random(static_cast<unsigned>(number));
  sim::SimPhone phone(device_of(number), "Phone " + std::to_string(number));
  phone.set_device_key(test::key_of(static_cast<std::uint8_t>(number)));
  while (Clock::now() < until) {
    if (!phone.reconnect("127.0.0.1", port)) {
      std::this_thread::sleep_for(10ms);  // all eight slots taken: try again
      continue;
    }
    ++sessions;
    for (int turn = static_cast<int>(random() % 20); turn > 0 && Clock::now() < until; --turn) {
      switch (random() % 5) {
        case 0: (void)phone.ping(); break;
        case 1:
          (void)phone.send_message(R"({"type":"battery","percent":)" + std::to_string(random() % 120) + "}");
          break;
        case 2: (void)phone.send_message(R"({"type":"features","features":["ring","share","files"]})"); break;
        case 3: (void)phone.send_message(R"({"type":"ring_state","ringing":true})"); break;
        default: (void)phone.receive_message(5ms); break;
      }
    }
    phone.close();
  }
}

// A phone that breaks the rules in one of several ways each time.
void hostile_phone(int number, std::uint16_t port, Clock::time_point until) {
  std::mt19937 random(static_cast<unsigned>(100 + number));
  sim::SimPhone phone(device_of(number), "Hostile");
  phone.set_device_key(test::key_of(static_cast<std::uint8_t>(number)));
  std::vector<std::uint8_t> noise(70000);
  while (Clock::now() < until) {
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    switch (random() % 6) {
      case 0:  // bytes that are no frame at all
        if (phone.connect("127.0.0.1", port)) (void)phone.write_bytes(std::span(noise).first(random() % 64));
        break;
      case 1:  // a Hello proven with the wrong key
        if (phone.connect("127.0.0.1", port)) (void)phone.hello(false, test::key_of(200));
        break;
      case 2:  // the last Hello again
        if (phone.connect("127.0.0.1", port)) (void)phone.replay_hello();
        break;
      case 3:  // a frame whose tag does not match
        if (phone.reconnect("127.0.0.1", port)) (void)phone.send_altered(R"({"type":"ping"})");
        break;
      case 4:  // a flood of large frames nobody reads back
        if (phone.reconnect("127.0.0.1", port)) {
          (void)phone.write_until_full(phone.sealed_frame(R"({"type":"x","p":")" + std::string(60000, 'x') + "\"}"),
                                       8u << 20, 50ms);
        }
        break;
      default:  // half a frame, then silence until the desktop gives up
        if (phone.connect("127.0.0.1", port)) {
          (void)phone.write_bytes(std::span(noise).first(2));
          (void)phone.closed_within(2s);
        }
        break;
    }
    phone.close();
  }
}

TEST(PhoneSoak, EightPhonesThreeOfThemHostile) {
  std::vector<Device> devices;
  for (int i = 1; i <= 8; ++i) devices.push_back(test::paired_device(device_of(i), static_cast<std::uint8_t>(i)));
  test::BridgeFixture f(devices);
  f.hub->limits.handshake = 1s;
  f.hub->limits.quiet = 2s;
  f.hub->limits.write = 2s;
  f.hub->connection_ended = [](const test::ConnectionEnd&) {};
  ASSERT_NE(f.start(), 0);

  // One round trip first, so that what lives for the process is in place.
  {
    sim::SimPhone warm(device_of(1), "Warm");
    warm.set_device_key(test::key_of(1));
    ASSERT_TRUE(warm.reconnect("127.0.0.1", f.port));
    ASSERT_TRUE(warm.ping());
  }
  ASSERT_TRUE(test::eventually([&] { return phone_connection_count(*f.hub) == 0; }));
  f.take_events();
  const std::size_t descriptors = open_descriptors();
  const std::size_t heap = mallinfo2().uordblks;

  const Clock::time_point until = Clock::now() + soak_time();
  std::atomic<int> sessions{0};
  std::vector<std::thread> phones;
  for (int i = 1; i <= 5; ++i) phones.emplace_back(good_phone, i, f.port, until, std::ref(sessions));
  for (int i = 6; i <= 8; ++i) phones.emplace_back(hostile_phone, i, f.port, until);
  std::thread commands([&] {
    std::mt19937 random(7);
    while (Clock::now() < until) {
      const std::string device = device_of(static_cast<int>(random() % 8 + 1));
      (void)queue_to_phone(*f.hub, device, DesktopMessage{DesktopMessage::Share{"from the desktop"}});
      (void)build_phone_status(*f.hub);
      if (random() % 50 == 0) (void)start_phone_pairing(*f.hub);
      if (random() % 50 == 0) end_pairing(*f.hub);
      f.take_events();  // the fixture keeps what it heard; this test does not need it
      std::this_thread::sleep_for(2ms);
    }
  });
  for (std::thread& phone : phones) phone.join();
  commands.join();

  EXPECT_GT(sessions.load(), 0);
  EXPECT_TRUE(test::eventually([&] { return phone_connection_count(*f.hub) == 0; }, 30s))
      << phone_connection_count(*f.hub) << " connections left";
  EXPECT_FALSE(compute_phone_live(*f.hub).connected);
  EXPECT_TRUE(f.hub->queues.lock()->empty());
  EXPECT_TRUE(test::eventually([&] { return open_descriptors() <= descriptors; }, 10s))
      << open_descriptors() << " descriptors, " << descriptors << " before";
  f.take_events();
  malloc_trim(0);
  const std::size_t grown = mallinfo2().uordblks > heap ? mallinfo2().uordblks - heap : 0;
  std::printf("soak: %d sessions of well-behaved phones, heap %zu -> %zu bytes, %zu descriptors\n", sessions.load(),
              heap, static_cast<std::size_t>(mallinfo2().uordblks), open_descriptors());
  if (kHeapIsMeasurable) {
    EXPECT_LT(grown, std::size_t{4} << 20) << "the heap grew by " << grown << " bytes";
  }
}

} // namespace
} // namespace pivra
