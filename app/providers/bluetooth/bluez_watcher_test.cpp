/*
 * Runs the watcher against a mocked BlueZ on a private message bus and compares its messages as
 * short texts. Bluez points the environment at that bus and plays the service, Watching dispatches
 * the watcher's context on the test's own thread, and describe() turns a message into text. The
 * environment has to be set before the watcher starts, since that is when it connects. The tests
 * cover the life of a device, a BlueZ that comes late, one that hangs, and a bus that is not
 * there.
 */
#include "app/providers/bluetooth/bluez_watcher.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHeadset = "/org/bluez/hci0/dev_11_22_33_44_55_66";
constexpr const char* kKeys = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF";
constexpr std::uint32_t kHeadsetClass = 0x240404;  // audio/video, wearable headset

// A description shows the kind but not the new name, so a rename is visible here through the kind
// it leads to. EnumerationCompleted is what remains when no other type matches.
std::string describe(const BluetoothWatchEvent& event) {
  if (auto* e = std::get_if<DeviceAdded>(&event)) {
    return "added " + e->device.id + " " + e->device.name + " " + std::string(name_of(e->device.kind)) +
           (e->device.connected ? " connected" : "");
  }
  if (auto* e = std::get_if<DeviceUpdated>(&event)) {
    return "updated " + e->id + (e->connected ? (*e->connected ? " connected" : " disconnected") : " unknown");
  }
  if (auto* e = std::get_if<DeviceDescribed>(&event)) return "described " + e->id + " " + std::string(name_of(e->kind));
  if (auto* e = std::get_if<DeviceRemoved>(&event)) return "removed " + e->id;
  return "enumerated";
}

// BlueZ's stand-in on a private bus that stands for the system bus.
struct Bluez {
  test::MessageBus bus;
  // Optional so that a test can end the service with reset() and bring it back with start() while
  // the bus stays up.
  std::optional<test::DbusMock> mock;

  Bluez() {
    // Comes before any watcher starts, because opening the system bus takes its address from the
    // environment.
    test::apply_env(bus.system_env());
    start();
  }
  void start() {
    mock.emplace(bus, "bluez5", "org.bluez");
    mock_call("/org/bluez", "org.bluez.Mock.AddAdapter", {"hci0", "my-computer"});
  }
  void mock_call(const std::string& path, const std::string& method, const std::vector<std::string>& words) {
    std::vector<std::string> args;
    // The arguments are written as GVariant text, and each word becomes a quoted string. Calls
    // that need a number or an object path go through bus.call instead.
    for (const std::string& word : words) args.push_back("'" + word + "'");
    auto done = bus.call("org.bluez", path, method, args);
    ASSERT_EQ(done.exit_code, 0) << method << ": " << done.err;
  }
  void add_paired(const std::string& address, const std::string& name) {
    mock_call("/org/bluez", "org.bluez.Mock.AddDevice", {"hci0", address, name});
    // The last argument is the device class, a bare number. With 0 there, the expected kind has to
    // come from the device's name.
    auto paired = bus.call("org.bluez", "/org/bluez", "org.bluez.Mock.PairDevice", {"'hci0'", "'" + address + "'", "0"});
    ASSERT_EQ(paired.exit_code, 0) << paired.err;
  }
  // UpdateProperties serves an interface the object already has; AddProperties is passed for one
  // it lacks, such as Battery1 at first.
  void update(const std::string& path, const std::string& interface, const std::string& properties,
              const char* method = "org.freedesktop.DBus.Mock.UpdateProperties") {
    auto done = bus.call("org.bluez", path, method, {"'" + interface + "'", properties});
    ASSERT_EQ(done.exit_code, 0) << done.err;
  }
};

// The watcher on this thread's own main context, as the provider runs it.
struct Watching {
  ThreadMainContext context;
  std::shared_ptr<ProviderWake> wake = std::make_shared<ProviderWake>();
  BluezWatcher watcher{context, wake};
  std::vector<std::string> seen;

  // Dispatches until `count` more messages have come (or a generous limit).
  std::vector<std::string> next(std::size_t count) {
    std::vector<std::string> got;
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    // Whole batches are taken, so the result can hold more than `count` messages and a surplus one
    // makes the comparison fail. At the time limit the short list is returned, which fails the
    // comparison instead of hanging the test.
    while (got.size() < count && std::chrono::steady_clock::now() < give_up) {
      context.wait(wake->fd(), std::chrono::steady_clock::now() + 100ms);
      wake->take();
      for (const BluetoothWatchEvent& event : watcher.take()) got.push_back(describe(event));
    }
    return got;
  }
};

TEST(BluezWatcher, FollowsPairedDevicesThroughBluezsObjectsAndSignals) {
  Bluez bluez;
  bluez.add_paired("AA:BB:CC:DD:EE:FF", "MX Keys");
  bluez.mock_call("/org/bluez", "org.bluez.Mock.ConnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});

  Watching w;
  ASSERT_TRUE(w.watcher.start().ok());
  // Both messages were queued inside start(): the listing first, then the end of the list.
  EXPECT_EQ(w.next(2), (std::vector<std::string>{std::string("added ") + kKeys + " MX Keys keyboard connected",
                                                 "enumerated"}));

  // A new device: seen once it is paired, with the class set before.
  bluez.mock_call("/org/bluez", "org.bluez.Mock.AddDevice", {"hci0", "11:22:33:44:55:66", "Studio"});
  // The device is still unpaired, so this change is stored without a message.
  bluez.update(kHeadset, "org.bluez.Device1", "{'Class': <uint32 " + std::to_string(kHeadsetClass) + ">}");
  auto paired = bluez.bus.call("org.bluez", "/org/bluez", "org.bluez.Mock.PairDevice",
                               {"'hci0'", "'11:22:33:44:55:66'", std::to_string(kHeadsetClass)});
  ASSERT_EQ(paired.exit_code, 0) << paired.err;
  // One message only: the new device and its class passed silently, and pairing announced it with
  // all that was known. The name "Studio" says nothing of headphones; the class does.
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("added ") + kHeadset + " Studio headphones"});

  // Its battery, read fresh; a level over 100 is none.
  PairedDevice headset{kHeadset, "Studio", false, BluetoothKind::headphones, {}};
  // The device has no Battery1 interface yet, so the bus answers with an error and the level is
  // none.
  EXPECT_EQ(w.watcher.read_battery(headset), std::nullopt);
  bluez.update(kHeadset, "org.bluez.Battery1", "{'Percentage': <byte 42>}", "org.freedesktop.DBus.Mock.AddProperties");
  EXPECT_EQ(w.watcher.read_battery(headset), 42);
  // 150 fits in the byte, so only the watcher's own range check turns it away.
  bluez.update(kHeadset, "org.bluez.Battery1", "{'Percentage': <byte 150>}");
  EXPECT_EQ(w.watcher.read_battery(headset), std::nullopt);
  EXPECT_EQ(w.watcher.read_battery({"/org/bluez/hci0/dev_unknown", "?", false, BluetoothKind::other, {}}),
            std::nullopt);

  bluez.mock_call("/org/bluez", "org.bluez.Mock.ConnectDevice", {"hci0", "11:22:33:44:55:66"});
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("updated ") + kHeadset + " connected"});
  bluez.update(kHeadset, "org.bluez.Device1", "{'Alias': <'Desk Speaker'>}");
  // The alias takes the place of the name "Studio" and the kind follows it, though the class has
  // not changed.
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("described ") + kHeadset + " speaker"});
  // A value of the wrong type is an unreadable update.
  bluez.update(kHeadset, "org.bluez.Device1", "{'Connected': <'yes'>}");
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("updated ") + kHeadset + " unknown"});

  // Forgotten.
  auto removed = bluez.bus.call("org.bluez", "/org/bluez/hci0", "org.bluez.Adapter1.RemoveDevice",
                                {"objectpath '" + std::string(kHeadset) + "'"});
  // RemoveDevice is called on the adapter with an object path, not a string, hence the
  // "objectpath" prefix.
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("removed ") + kHeadset});

  // BlueZ restarts: its devices go, and what it lists when back comes.
  bluez.mock.reset();
  // Only the keyboard is left to go: the headset was forgotten above and is no longer in the
  // watcher's map.
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("removed ") + kKeys});
  bluez.start();
  bluez.add_paired("AA:BB:CC:DD:EE:FF", "MX Keys");
  // Nothing was dispatched while BlueZ came back, so the listing can already find the device
  // paired; the older InterfacesAdded signal then meets a known path and adds no second message.
  // It was not connected this time, so the text ends with the kind.
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("added ") + kKeys + " MX Keys keyboard"});
}

TEST(BluezWatcher, WithoutBluezTheListIsEmptyUntilItAppears) {
  test::MessageBus bus;
  test::apply_env(bus.system_env());
  Watching w;
  // The failed listing is not an error, so the start succeeds and only the end of the list is
  // queued.
  ASSERT_TRUE(w.watcher.start().ok());
  EXPECT_EQ(w.next(1), std::vector<std::string>{"enumerated"});
  test::DbusMock mock(bus, "bluez5", "org.bluez");
  ASSERT_EQ(bus.call("org.bluez", "/org/bluez", "org.bluez.Mock.AddAdapter", {"'hci0'", "'pc'"}).exit_code, 0);
  ASSERT_EQ(bus.call("org.bluez", "/org/bluez", "org.bluez.Mock.AddDevice", {"'hci0'", "'11:22:33:44:55:66'", "'Buds'"})
                .exit_code,
            0);
  ASSERT_EQ(bus.call("org.bluez", "/org/bluez", "org.bluez.Mock.PairDevice", {"'hci0'", "'11:22:33:44:55:66'", "0"})
                .exit_code,
            0);
  // The device is announced without a second "enumerated", as that belongs to start() alone.
  EXPECT_EQ(w.next(1), std::vector<std::string>{std::string("added ") + kHeadset + " Buds headphones"});
}

TEST(BluezWatcher, ABluezThatNeverAnswersCostsEachCallItsTimeLimit) {
  Bluez bluez;
  bluez.add_paired("11:22:33:44:55:66", "Buds");
  ::kill(bluez.mock->pid(), SIGSTOP);
  // The stopped process still owns its name on the bus, so calls are delivered but go unanswered
  // until they time out. This differs from the test above, where the name has no owner.
  Watching w;
  ASSERT_TRUE(w.watcher.start().ok());
  EXPECT_EQ(w.next(1), std::vector<std::string>{"enumerated"});
  EXPECT_EQ(w.watcher.read_battery({kHeadset, "Buds", true, BluetoothKind::headphones, {}}), std::nullopt);
  ::kill(bluez.mock->pid(), SIGCONT);
}

TEST(BluezWatcher, WithoutASystemBusItCannotStart) {
  // The socket path does not exist, so opening the bus fails and start() returns before it
  // subscribes to anything.
  test::apply_env({{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket"}});
  Watching w;
  Status started = w.watcher.start();
  ASSERT_FALSE(started.ok());
  EXPECT_FALSE(started.error().message.empty());
}

} // namespace
} // namespace pivra
