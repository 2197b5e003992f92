#include "app/providers/bluetooth/bluetooth_provider.h"

#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "app/platform/thread_main_context.h"
#include "app/providers/bluetooth/bluez_watcher.h"

namespace pivra {

void run_bluetooth_loop(const ProviderContext& context, BluetoothWatcher& watcher, ProviderWait& waits) {
  if (Status started = watcher.start(); !started) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kBluetoothUnavailable), started.error().message));
    std::fflush(stderr);
    return;
  }
  BluetoothTracker tracker(
      *context.activities, [&watcher](const PairedDevice& device) { return watcher.read_battery(device); },
      [&context](std::vector<BluetoothDevice> devices) {
        publish_bluetooth_devices(*context.bluetooth, context.app, std::move(devices));
      },
      BluetoothClock::now());
  for (;;) {
    const bool cards_on = snapshot_settings(context.settings).features.bluetooth;
    for (const BluetoothWatchEvent& event : watcher.take()) tracker.handle(event, BluetoothClock::now(), cards_on);
    tracker.run_due(BluetoothClock::now(), cards_on);
    waits.wait(nullptr, tracker.wake_time());
  }
}

void run_bluetooth_provider(ProviderContext context) {
  ThreadMainContext main_context;
  ProviderWait waits(context, [&main_context](int wake_fd, std::optional<SteadyTime> deadline) {
    main_context.wait(wake_fd, deadline);
  });
  BluezWatcher watcher(main_context, waits.wake());
  run_bluetooth_loop(context, watcher, waits);
  // The thread is parked rather than ended: a thread that used GLib and
  // ends while others run can leave GLib's slice allocator corrupt (seen
  // as crashes in other threads).
  for (;;) ::pause();
}

} // namespace pivra
