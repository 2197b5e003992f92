#pragma once
// The status the island shows beside the activities, shared by the providers
// that keep it and the get_system_status command. Each member is written by
// one provider only (battery, weather), which adds it here when it arrives;
// a member the build does not have is written as null.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/battery_status.h"
#include "app/providers/weather/weather_snapshot.h"

namespace pivra {

class App;

inline constexpr std::string_view kSystemStatusEvent = "system-status";

struct SystemStatus {
  std::optional<BatteryStatus> battery;  // kept by the battery provider
  std::optional<WeatherSnapshot> weather;  // written by the weather provider only
  bool operator==(const SystemStatus&) const = default;
};

// {"battery":...,"weather":...}: exactly these two keys, in this order.
std::string write_system_status(const SystemStatus& status);

// One SystemStatus under one lock, held only to compare, replace and copy.
class SharedSystemStatus {
 public:
  SystemStatus copy() const;
  // Runs `change` under the lock; it returns whether it changed its member.
  // When it did, gives a copy of the whole record as it then stands, so an
  // emitted status always carries the other providers' latest members.
  std::optional<SystemStatus> change(const std::function<bool(SystemStatus&)>& change);

 private:
  mutable std::mutex mutex_;
  SystemStatus status_;
};

// "system-status" with the record to every window; nothing waits for a page.
void emit_system_status(App& app, const SystemStatus& status);

// A provider's write: changes its member and, when that changed anything,
// emits the whole record after the lock was released. `app` may be gone.
void update_system_status(SharedSystemStatus& shared, const std::weak_ptr<App>& app,
                          const std::function<bool(SystemStatus&)>& change);

} // namespace pivra
