#pragma once
// The thread "pivra-bluetooth": follows the paired Bluetooth devices, keeps
// the shared list of connected ones (event "bluetooth", get_bluetooth) and,
// with the feature on, shows their connect, disconnect and low-battery
// cards. It waits only for the watcher's messages and its own deadlines.
// Without a watcher it says so once and ends.

#include <string_view>

#include "app/providers/bluetooth/bluetooth_watcher.h"
#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"

namespace pivra {

inline constexpr std::string_view kBluetoothUnavailable = "[pivra] bluetooth watcher unavailable: {}";

// The provider's loop over any watcher; returns only when it cannot start.
void run_bluetooth_loop(const ProviderContext& context, BluetoothWatcher& watcher, ProviderWait& waits);

// The thread body: BlueZ on the system bus.
void run_bluetooth_provider(ProviderContext context);

} // namespace pivra
