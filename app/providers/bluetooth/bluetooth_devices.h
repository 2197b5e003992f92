#pragma once
// The connected Bluetooth devices as the pages see them: the shared list
// that the Bluetooth provider keeps and get_bluetooth copies, and its JSON
// form, [{"id":...,"name":...,"kind":...,"battery":N|null},...].

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

class App;

inline constexpr std::string_view kBluetoothEvent = "bluetooth";

enum class BluetoothKind : std::uint8_t { headphones, speaker, keyboard, mouse, gamepad, phone, computer, watch, other };

// "headphones", "speaker", ..., "other".
std::string_view name_of(BluetoothKind kind);
// "builtin:headphones", ..., "builtin:laptop" for a computer, "builtin:bluetooth" for other.
std::string_view icon_of(BluetoothKind kind);

struct BluetoothDevice {
  std::string id;
  std::string name;
  BluetoothKind kind = BluetoothKind::other;
  std::optional<std::uint8_t> battery;  // 0..100
  bool operator==(const BluetoothDevice&) const = default;
};

std::string write_bluetooth_devices(const std::vector<BluetoothDevice>& devices);

// The list under one lock; only the Bluetooth provider writes it.
class SharedBluetoothDevices {
 public:
  std::vector<BluetoothDevice> copy() const {
    std::lock_guard lock(mutex_);
    return devices_;
  }
  // Replaces the list when it differs; then its JSON, built under the lock
  // so that it is the list as stored. None when nothing changed.
  std::optional<std::string> replace(std::vector<BluetoothDevice> devices);

 private:
  mutable std::mutex mutex_;
  std::vector<BluetoothDevice> devices_;
};

// Stores `devices` and, when that changed the list, emits "bluetooth" with
// it to every window after the lock was released. `app` may be gone.
void publish_bluetooth_devices(SharedBluetoothDevices& shared, const std::weak_ptr<App>& app,
                               std::vector<BluetoothDevice> devices);

} // namespace pivra
