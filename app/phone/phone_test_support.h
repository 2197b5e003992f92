#pragma once
// Test support for the phone link: a hub whose hooks record what it
// announces, and a running bridge on a loopback port the system picks.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/phone/connection_steps.h"
#include "app/phone/phone_bridge.h"
#include "app/phone/phone_hub.h"
#include "app/shell/async_runtime.h"
#include "core/base64/base64.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {

using namespace std::chrono_literals;

inline SymmetricKey key_of(std::uint8_t seed) {
  SymmetricKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

inline Device paired_device(const std::string& id, std::uint8_t seed, const std::string& name = "Pixel") {
  return Device{id, name, encode_base64url(key_of(seed)), 1000, std::nullopt};
}

// Whether `done` holds within `limit`, looking every 10 ms.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A phone message from its JSON; a ping (and a failed expectation) when it
// does not read.
inline PhoneMessage message_of(std::string_view json) {
  auto message = read_phone_message(json);
  EXPECT_TRUE(message) << json;
  return message ? *message : PhoneMessage{PhoneMessage::Ping{}};
}

// An end of a connection as the hub reports it: nullopt inside for orderly.
using ConnectionEnd = std::optional<std::string>;

class HubFixture {
 public:
  explicit HubFixture(std::vector<Device> devices = {}) {
    hub = std::make_shared<PhoneHub>(store, folder / "phone.json", std::move(devices));
    hub->phone_changed_hook.fill([this] { record("phone-changed"); });
    hub->phone_live_hook.fill([this](const PhoneLive& live) {
      if (before_live) before_live();
      record("phone-live " + phone_live_json(live));
    });
    hub->connection_ended = [this](const ConnectionEnd& end) {
      std::lock_guard lock(mutex_);
      ends_.push_back(end);
      changed_.notify_all();
    };
    hub->bind_host = "127.0.0.1";
    hub->port = 0;
    hub->desktop_name = [] { return std::string("Test PC"); };
  }

  // The next connection end, waiting up to `limit`; nothing when none came.
  std::optional<ConnectionEnd> next_end(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return !ends_.empty(); })) return std::nullopt;
    ConnectionEnd end = ends_.front();
    ends_.pop_front();
    return end;
  }

  std::vector<std::string> take_events() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

  // Waits until an announced event satisfies `match`.
  bool wait_for_event(const std::function<bool(const std::string&)>& match, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const std::string& event : events_)
        if (match(event)) return true;
      return false;
    });
  }

  // Waits until `done` holds, looking again after every announcement and
  // at least every 20 ms.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, 20ms);
    }
  }

  // Runs in the phone-live hook, on the announcing thread; set it before
  // the bridge starts.
  std::function<void()> before_live;

  TempFolder folder;
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  std::shared_ptr<PhoneHub> hub;

 private:
  void record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::deque<ConnectionEnd> ends_;
};

// A registered connection without a socket: what the desktop queues for the
// phone is read here, the file queue waiting as the connection's loop would.
class FakeConnection {
 public:
  FakeConnection(PhoneHub& hub, const std::string& device_id, const std::string& name,
                 std::vector<std::string> features = {"ring", "share", "files"})
      : hub_(hub) {
    queues_ = ConnectionQueues{device_id, name, std::make_shared<OutboundQueue>([this] { wake(); }),
                               std::make_shared<FileQueue>([this] { wake(); })};
    register_connection(hub, queues_);
    auto sessions = hub.sessions.lock();
    (*sessions)[device_id].features = std::move(features);
  }
  ~FakeConnection() { end(); }

  // The JSON of every message queued for the phone so far.
  std::vector<std::string> sent() {
    std::vector<std::string> texts;
    while (std::optional<DesktopMessage> message = queues_.outbound->take().message)
      texts.push_back(write_desktop_message(*message));
    return texts;
  }

  // The next file message's JSON, waiting up to `limit`; nothing when none came.
  std::optional<std::string> next_piece(std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (ended_) return std::nullopt;
      if (std::optional<DesktopMessage> piece = queues_.files->take()) return write_desktop_message(*piece);
      std::unique_lock lock(mutex_);
      if (woken_) {
        woken_ = false;
        continue;
      }
      if (changed_.wait_until(lock, deadline, [this] { return woken_; })) continue;
      return std::nullopt;
    }
  }

  // Every file message up to and including the first that `last` accepts.
  std::vector<std::string> pieces_until(const std::function<bool(const std::string&)>& last) {
    std::vector<std::string> pieces;
    while (std::optional<std::string> piece = next_piece()) {
      pieces.push_back(*piece);
      if (last(*piece)) break;
    }
    return pieces;
  }

  // The connection's end, as its loop's teardown does it.
  void end() {
    if (ended_) return;
    ended_ = true;
    tear_down_connection(hub_, queues_);
  }

  const ConnectionQueues& queues() const { return queues_; }

 private:
  void wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }

  PhoneHub& hub_;
  ConnectionQueues queues_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
  bool ended_ = false;
};

// The bridge runs from `start()` to the end of the test.
// A gate that holds the threads that reach `wait` until it is opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool wait_for_waiter(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return waiting_ > 0; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

class BridgeFixture : public HubFixture {
 public:
  using HubFixture::HubFixture;

  ~BridgeFixture() {
    stop_phone_bridge(*hub);
    runtime.stop();
  }

  std::uint16_t start() {
    Result<std::string> address = start_phone_bridge(hub, runtime, 0, "127.0.0.1");
    if (!address) return 0;
    port = static_cast<std::uint16_t>(std::stoi(address->substr(address->rfind(':') + 1)));
    return port;
  }

  AsyncRuntime runtime{2, 1};
  std::uint16_t port = 0;
};

} // namespace pivra::test
