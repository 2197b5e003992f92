#pragma once
// What every provider thread receives: its own copy of the handles to the
// shared records. A provider reads the settings only through
// snapshot_settings, once per pass, and never keeps them between passes.

#include <memory>

#include "app/providers/bluetooth/bluetooth_devices.h"
#include "app/providers/meetings/calendar_state.h"
#include "app/providers/system_status.h"
#include "app/settings/settings_store.h"
#include "app/shell/app.h"
#include "app/store/activity_store.h"

namespace pivra {

struct ProviderContext {
  // Emits to every window; held weakly, so a provider that outlives the
  // application (they are never joined) emits nothing.
  std::weak_ptr<App> app;
  SettingsStore settings;
  // Carries the action broadcast.
  std::shared_ptr<ActivityStore> activities;
  std::shared_ptr<SharedSystemStatus> system_status;
  // Written by the Bluetooth provider, read by get_bluetooth.
  std::shared_ptr<SharedBluetoothDevices> bluetooth = std::make_shared<SharedBluetoothDevices>();
  // Written by the meetings provider, read by calendar_status.
  std::shared_ptr<CalendarState> calendar = std::make_shared<CalendarState>();
};

} // namespace pivra
