#pragma once
// The providers' part of the application state: the shared system status,
// the Bluetooth devices and the calendar state they keep and the commands
// read, and the provider threads to start (the program's table).

#include <memory>
#include <span>

#include "app/providers/bluetooth/bluetooth_devices.h"
#include "app/providers/meetings/calendar_state.h"
#include "app/providers/start_providers.h"
#include "app/providers/system_status.h"

namespace pivra {

struct ProviderRecords {
  // Kept by the providers, read by get_system_status.
  std::shared_ptr<SharedSystemStatus> system_status = std::make_shared<SharedSystemStatus>();
  // Kept by the Bluetooth provider, read by get_bluetooth.
  std::shared_ptr<SharedBluetoothDevices> bluetooth = std::make_shared<SharedBluetoothDevices>();
  // Kept by the meetings provider, read by calendar_status; its focus hook
  // is bound to the focus coach before any provider starts.
  std::shared_ptr<CalendarState> calendar = std::make_shared<CalendarState>();
  std::span<const ProviderRow> providers = {};
};

} // namespace pivra
