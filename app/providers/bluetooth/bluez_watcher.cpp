/*
 * Turns what BlueZ says on the system bus into the queue of messages that take() hands over.
 * start() subscribes to the signals, lists the devices once and closes that list with
 * EnumerationCompleted; from then on the signal handlers update the same map, known_, which holds
 * the latest properties by object path. Unpaired devices are kept there too but stay silent, and
 * the reported flag remembers whether a device was announced, so Added and Removed alternate for a
 * path. Neither the map nor the queue has a lock: handlers and callers must share the thread that
 * owns the context.
 */
#include "app/providers/bluetooth/bluez_watcher.h"

#include <algorithm>

#include "app/providers/bluetooth/bluetooth_kind.h"

namespace pivra {
namespace {

constexpr const char* kBluez = "org.bluez";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kBattery = "org.bluez.Battery1";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kBus = "org.freedesktop.DBus";

// Takes the Device1 properties of `changes` (an a{sv}).
void apply(BluezWatcher::Known& known, const DbusValue& changes) {
  // A change may carry just some of the properties, so a field is overwritten only when its value
  // is there and readable; otherwise what was known before stands.
  if (auto value = changes.lookup("Address").text()) known.address = *value;
  if (auto value = changes.lookup("Name").text()) known.name = *value;
  if (auto value = changes.lookup("Alias").text()) known.alias = *value;
  // The type is checked before the number is unwrapped, so a Class that is not an unsigned 32-bit
  // value is passed over and the cast cannot cut anything off.
  if (DbusValue value = changes.lookup("Class"); value.is_type("u")) {
    known.device_class = static_cast<std::uint32_t>(*value.integer());
  }
  if (DbusValue value = changes.lookup("Appearance"); value.is_type("q")) {
    known.appearance = static_cast<std::uint16_t>(*value.integer());
  }
  if (auto value = changes.lookup("Paired").boolean()) known.paired = *value;
  if (auto value = changes.lookup("Connected").boolean()) known.connected = *value;
}

// The alias wins because BlueZ lets the user set it; the address is the last resort for a device
// that has told no name.
std::string display_name(const BluezWatcher::Known& known) {
  if (!known.alias.empty()) return known.alias;
  if (!known.name.empty()) return known.name;
  return known.address;
}

// The kind is worked out from the class, the appearance and the display name together, so a new
// alias alone can change it.
PairedDevice paired_device(const std::string& path, const BluezWatcher::Known& known) {
  const std::string name = display_name(known);
  return PairedDevice{path, name, known.connected, device_kind(known.device_class, known.appearance, name), {}};
}

} // namespace

BluezWatcher::BluezWatcher(ThreadMainContext& context, std::shared_ptr<ProviderWake> wake)
    : context_(context), wake_(std::move(wake)) {}

// Queues first and wakes second, so that whoever answers the wake finds the message.
void BluezWatcher::send(BluetoothWatchEvent event) {
  queued_.push_back(std::move(event));
  wake_->notify(kWokenBySource);
}

std::vector<BluetoothWatchEvent> BluezWatcher::take() { return std::exchange(queued_, {}); }

// Subscribes before listing, so a device that appears between the two steps is not missed; if both
// tell of it, described_whole() drops the second telling. Only a system bus that cannot be opened
// is an error here, not an absent BlueZ.
Status BluezWatcher::start() {
  Result<std::unique_ptr<DbusConnection>> opened = DbusConnection::open_system(context_);
  if (!opened) return opened.take_error();
  bus_ = std::move(*opened);
  bus_->subscribe({kBus, kBus, "NameOwnerChanged", "/org/freedesktop/DBus", kBluez, false},
                  [this](const DbusSignal& signal) {
                    // The arguments are the name, its old owner and its new owner. An empty new
                    // owner means that BlueZ left the bus; otherwise it has just come and is
                    // listed.
                    std::optional<std::string> owner = signal.parameters.child(2).text();
                    if (!owner) return;
                    if (owner->empty()) {
                      vanished();
                    } else {
                      list_devices();
                    }
                  });
  bus_->subscribe({kBluez, kObjectManager, "InterfacesAdded", "", "", false},
                  [this](const DbusSignal& signal) { interfaces_added(signal.parameters); });
  bus_->subscribe({kBluez, kObjectManager, "InterfacesRemoved", "", "", false},
                  [this](const DbusSignal& signal) { interfaces_removed(signal.parameters); });
  // Bound to Device1, so battery changes do not come this way; levels are asked for in
  // read_battery().
  bus_->subscribe({kBluez, kProperties, "PropertiesChanged", "", kDevice, false},
                  [this](const DbusSignal& signal) { properties_changed(signal.path, signal.parameters); });
  list_devices();
  // Sent even when the listing failed, so the receiver is not left waiting. A later listing, after
  // BlueZ appears, does not send it again.
  send(EnumerationCompleted{});
  return {};
}

void BluezWatcher::list_devices() {
  Result<DbusValue> objects = bus_->call(kBluez, "/", kObjectManager, "GetManagedObjects");
  if (!objects) return;  // not running: listed when it appears
  // The reply wraps one dictionary: object path to interfaces, and interface name to properties.
  // Hence child(0) is a key and child(1) its value at both levels below.
  const DbusValue all = objects->child(0);
  for (std::size_t i = 0; i < all.count(); ++i) {
    const DbusValue entry = all.child(i);
    std::optional<std::string> path = entry.child(0).text();
    const DbusValue interfaces = entry.child(1);
    if (!path) continue;
    for (std::size_t j = 0; j < interfaces.count(); ++j) {
      if (interfaces.child(j).child(0).text() == kDevice) described_whole(*path, interfaces.child(j).child(1));
    }
  }
}

void BluezWatcher::described_whole(const std::string& path, const DbusValue& properties) {
  auto [at, fresh] = known_.try_emplace(path);
  // Properties already held came from this same device and may be newer, so they are neither
  // overwritten nor announced twice.
  if (!fresh) return;
  Known& known = at->second;
  apply(known, properties);
  // The entry stays in the map unannounced; properties_changed() announces it once Paired turns
  // true.
  if (!known.paired) return;
  known.reported = true;
  send(DeviceAdded{paired_device(path, known)});
}

// Only announced devices are reported as gone. The map is emptied so that the next listing finds
// each path fresh and announces it again.
void BluezWatcher::vanished() {
  for (const auto& [path, known] : known_) {
    if (known.reported) send(DeviceRemoved{path});
  }
  known_.clear();
}

void BluezWatcher::interfaces_added(const DbusValue& parameters) {
  std::optional<std::string> path = parameters.child(0).text();
  const DbusValue interfaces = parameters.child(1);
  if (!path) return;
  for (std::size_t j = 0; j < interfaces.count(); ++j) {
    if (interfaces.child(j).child(0).text() == kDevice) described_whole(*path, interfaces.child(j).child(1));
  }
}

void BluezWatcher::interfaces_removed(const DbusValue& parameters) {
  std::optional<std::string> path = parameters.child(0).text();
  std::optional<std::vector<std::string>> interfaces = parameters.child(1).texts();
  // An object can lose one interface and live on, so the device counts as gone only when Device1
  // is among those removed.
  if (!path || !interfaces || std::find(interfaces->begin(), interfaces->end(), kDevice) == interfaces->end()) return;
  auto found = known_.find(*path);
  if (found == known_.end()) return;
  // Read before the erase, which invalidates the iterator.
  const bool reported = found->second.reported;
  known_.erase(found);
  if (reported) send(DeviceRemoved{*path});
}

void BluezWatcher::properties_changed(const std::string& path, const DbusValue& parameters) {
  const DbusValue changes = parameters.child(1);
  Known& known = known_[path];
  // Taken before the changes are applied, to tell below whether the name or the kind really
  // differs.
  const PairedDevice before = paired_device(path, known);
  apply(known, changes);
  const PairedDevice after = paired_device(path, known);
  // Pairing is compared with what was announced, not with its earlier value. DeviceAdded already
  // carries the name, kind and connection, so nothing more is sent for this change.
  if (known.paired != known.reported) {
    known.reported = known.paired;
    send(known.paired ? BluetoothWatchEvent{DeviceAdded{paired_device(path, known)}}
                      : BluetoothWatchEvent{DeviceRemoved{path}});
    return;
  }
  if (!known.reported) return;
  if (after.name != before.name || after.kind != before.kind) send(DeviceDescribed{path, after.name, after.kind});
  // Sent whenever Connected is among the changes. A value that is not a boolean goes out as none,
  // while known.connected keeps its last readable state.
  if (DbusValue connected = changes.lookup("Connected")) send(DeviceUpdated{path, connected.boolean()});
}

std::optional<std::uint8_t> BluezWatcher::read_battery(const PairedDevice& device) {
  // There is no connection before start() has succeeded.
  if (!bus_) return std::nullopt;
  Result<DbusValue> reply =
      bus_->call(kBluez, device.id, kProperties, "Get", g_variant_new("(ss)", kBattery, "Percentage"));
  if (!reply) return std::nullopt;
  // Get answers with a variant, which has to be unboxed before the number can be read.
  std::optional<std::int64_t> level = reply->child(0).unboxed().integer();
  // The range is checked before narrowing: 300 cast to eight bits would pass as 44.
  if (!level || *level < 0 || *level > 100) return std::nullopt;
  return static_cast<std::uint8_t>(*level);
}

} // namespace pivra
