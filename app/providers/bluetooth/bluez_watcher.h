#pragma once
// Paired Bluetooth devices from BlueZ on the system bus, through a private
// connection on the provider thread's own main context: the ObjectManager's
// objects with org.bluez.Device1 at start, then InterfacesAdded/Removed and
// the devices' PropertiesChanged (Paired, Connected, names, class). The
// device id is its object path. BlueZ that is not running gives an empty
// list, and is listed again when it appears; when it goes, its devices go.
// A battery level is org.bluez.Battery1's Percentage, read fresh. Every
// call gives up after two seconds.

#include <map>
#include <memory>
#include <string>

#include "app/platform/dbus_connection.h"
#include "app/platform/thread_main_context.h"
#include "app/providers/bluetooth/bluetooth_watcher.h"
#include "app/providers/provider_wait.h"

namespace pivra {

class BluezWatcher final : public BluetoothWatcher {
 public:
  // On the thread that owns `context`; `wake` is told of every message.
  BluezWatcher(ThreadMainContext& context, std::shared_ptr<ProviderWake> wake);

  Status start() override;
  std::vector<BluetoothWatchEvent> take() override;
  std::optional<std::uint8_t> read_battery(const PairedDevice& device) override;

  // What BlueZ said of a device so far.
  struct Known {
    std::string address, name, alias;
    std::optional<std::uint32_t> device_class;
    std::optional<std::uint16_t> appearance;
    bool paired = false;
    bool connected = false;
    bool reported = false;  // Added was sent (and Removed not since)
  };

 private:
  void list_devices();
  // A device BlueZ described whole (listed or added); known ones are kept,
  // since a signal queued before a listing is older than the listing.
  void described_whole(const std::string& path, const DbusValue& properties);
  void vanished();
  void interfaces_added(const DbusValue& parameters);
  void interfaces_removed(const DbusValue& parameters);
  void properties_changed(const std::string& path, const DbusValue& parameters);
  void send(BluetoothWatchEvent event);

  ThreadMainContext& context_;
  std::shared_ptr<ProviderWake> wake_;
  std::unique_ptr<DbusConnection> bus_;
  std::map<std::string, Known> known_;  // by object path
  std::vector<BluetoothWatchEvent> queued_;
};

} // namespace pivra
