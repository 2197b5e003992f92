#pragma once
// Where the Bluetooth provider learns of paired devices: a watcher that
// first lists every paired device (Added) and then says it is done
// (EnumerationCompleted), then reports devices connecting, disconnecting,
// being paired (Added), forgotten (Removed) or renamed; and battery levels
// read fresh on request.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/providers/bluetooth/bluetooth_tracker.h"
#include "core/base/result.h"

namespace pivra {

class BluetoothWatcher {
 public:
  virtual ~BluetoothWatcher() = default;
  // Starts following the devices; the system's text when that cannot be done.
  virtual Status start() = 0;
  // The messages that arrived since the last call, oldest first.
  virtual std::vector<BluetoothWatchEvent> take() = 0;
  // A level 0..100, or none.
  virtual std::optional<std::uint8_t> read_battery(const PairedDevice& device) = 0;
};

} // namespace pivra
