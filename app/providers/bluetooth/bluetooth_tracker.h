#pragma once
// The Bluetooth provider's state: the paired devices the watcher reported,
// the connect cards waiting out their grace period, and the battery
// refresh. It is fed the watcher's messages and the clock by its thread,
// reads batteries through the watcher, writes cards to the store and hands
// every change of the visible list to `publish`.
//
// A device that connects gets its card 2.5 s later, with a battery level
// read then; disconnecting within that time cancels it and shows only
// "Disconnected". Devices found connected while the watcher first lists
// them get no card. Every 300 s the batteries of connected devices are read
// again, and a level falling through 20 % or 10 % shows the low-battery
// card. Phones and computers are tracked but never listed or carded.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/providers/bluetooth/bluetooth_devices.h"
#include "app/store/activity_store.h"

namespace pivra {

using BluetoothClock = std::chrono::steady_clock;
using BluetoothTime = BluetoothClock::time_point;

inline constexpr std::chrono::milliseconds kBluetoothConnectGrace{2500};
inline constexpr std::chrono::seconds kBluetoothBatteryRefresh{300};

struct PairedDevice {
  std::string id;  // the device's object path
  std::string name;
  bool connected = false;
  BluetoothKind kind = BluetoothKind::other;
  std::optional<std::uint8_t> battery;
  bool operator==(const PairedDevice&) const = default;
};

// What the watcher tells the provider.
struct DeviceAdded {
  PairedDevice device;  // without battery
};
struct DeviceUpdated {
  std::string id;
  std::optional<bool> connected;  // none when the update carried no readable value
};
// The device's name or kind changed (BlueZ reports properties one by one).
struct DeviceDescribed {
  std::string id;
  std::string name;
  BluetoothKind kind = BluetoothKind::other;
};
struct DeviceRemoved {
  std::string id;
};
struct EnumerationCompleted {};
using BluetoothWatchEvent = std::variant<DeviceAdded, DeviceUpdated, DeviceDescribed, DeviceRemoved, EnumerationCompleted>;

// "pivra.bluetooth.<stable_id of the device id>".
std::string bluetooth_card_id(const std::string& device_id);

class BluetoothTracker {
 public:
  // A fresh level 0..100, or none.
  using ReadBattery = std::function<std::optional<std::uint8_t>(const PairedDevice& device)>;
  using Publish = std::function<void(std::vector<BluetoothDevice> devices)>;

  BluetoothTracker(ActivityStore& store, ReadBattery read_battery, Publish publish, BluetoothTime started);

  // One message at `now`; `cards_on` is the feature switch of this turn.
  void handle(const BluetoothWatchEvent& event, BluetoothTime now, bool cards_on);
  // Due connect cards and the battery refresh at `now`.
  void run_due(BluetoothTime now, bool cards_on);
  // The earliest deadline: a connect card or the battery refresh.
  BluetoothTime wake_time() const;

 private:
  void publish();
  bool carded(const PairedDevice& device, bool cards_on) const;

  ActivityStore& store_;
  ReadBattery read_battery_;
  Publish publish_;
  std::map<std::string, PairedDevice> devices_;
  std::map<std::string, BluetoothTime> pending_;
  bool enumeration_done_ = false;
  BluetoothTime battery_due_;
};

// The visible list of a table: connected devices that are neither phones
// nor computers, by the bytes of their names.
std::vector<BluetoothDevice> visible_bluetooth_devices(const std::map<std::string, PairedDevice>& devices);

} // namespace pivra
