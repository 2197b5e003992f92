/*
 * Keeps the list of connected devices in step with what the windows show.
 * publish_bluetooth_devices hands a new list to SharedBluetoothDevices::replace, which compares,
 * stores and serializes it under one lock, and the resulting text is emitted once that lock is
 * released. An unchanged list ends there, so no window hears of it.
 */
#include "app/providers/bluetooth/bluetooth_devices.h"

#include "app/shell/emit.h"
#include "core/json/json_writer.h"

namespace pivra {

std::string_view name_of(BluetoothKind kind) {
  switch (kind) {
    case BluetoothKind::headphones: return "headphones";
    case BluetoothKind::speaker: return "speaker";
    case BluetoothKind::keyboard: return "keyboard";
    case BluetoothKind::mouse: return "mouse";
    case BluetoothKind::gamepad: return "gamepad";
    case BluetoothKind::phone: return "phone";
    case BluetoothKind::computer: return "computer";
    case BluetoothKind::watch: return "watch";
    case BluetoothKind::other: break;
  }
  // Reached for `other` and for a value outside the enum. The switch has no default, so a compiler
  // that warns about unhandled enumerators points out a kind added later.
  return "other";
}

std::string_view icon_of(BluetoothKind kind) {
  switch (kind) {
    case BluetoothKind::headphones: return "builtin:headphones";
    case BluetoothKind::speaker: return "builtin:speaker";
    case BluetoothKind::keyboard: return "builtin:keyboard";
    case BluetoothKind::mouse: return "builtin:mouse";
    case BluetoothKind::gamepad: return "builtin:gamepad";
    case BluetoothKind::phone: return "builtin:phone";
    case BluetoothKind::computer: return "builtin:laptop";
    case BluetoothKind::watch: return "builtin:watch";
    case BluetoothKind::other: break;
  }
  return "builtin:bluetooth";
}

std::string write_bluetooth_devices(const std::vector<BluetoothDevice>& devices) {
  JsonWriter out;
  out.begin_array();
  for (const BluetoothDevice& device : devices) {
    out.begin_object();
    out.key("id");
    out.string(device.id);
    out.key("name");
    out.string(device.name);
    out.key("kind");
    out.string(name_of(device.kind));
    out.key("battery");
    // The key is written either way, so a reader can tell a level of 0 from null, a level not
    // known.
    if (device.battery) {
      out.unsigned_integer(*device.battery);
    } else {
      out.null();
    }
    out.end_object();
  }
  out.end_array();
  return out.take();
}

std::optional<std::string> SharedBluetoothDevices::replace(std::vector<BluetoothDevice> devices) {
  std::lock_guard lock(mutex_);
  // The comparison covers the order of the list as well as id, name, kind and battery.
  if (devices == devices_) return std::nullopt;
  devices_ = std::move(devices);
  return write_bluetooth_devices(devices_);
}

void publish_bluetooth_devices(SharedBluetoothDevices& shared, const std::weak_ptr<App>& app,
                               std::vector<BluetoothDevice> devices) {
  std::optional<std::string> changed = shared.replace(std::move(devices));
  if (!changed) return;
  // Holds the app alive for the duration of the call. When it is already gone the list stays
  // stored and only the event is dropped.
  if (std::shared_ptr<App> held = app.lock()) emit_all(*held, kBluetoothEvent, *changed);
}

} // namespace pivra
