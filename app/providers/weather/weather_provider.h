#pragma once
// The thread "pivra-weather": keeps the weather member of the system status
// filled for the place in the settings. It looks at the settings one pass
// (2 s) after they are saved or a refresh is asked for, so that what is
// asked within a pass makes one fetch; it fetches when the place or the
// unit changed, weather was turned on or a refresh was asked for, otherwise
// 20 minutes after the last good fetch, or 3 minutes after a
// failed one (which leaves the shown weather as it was). In between it
// sleeps. Turning weather off or emptying the place clears the member.
// Nothing is emitted unless the member changed.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"
#include "app/providers/weather/weather_service.h"
#include "app/settings/settings.h"

namespace pivra {

inline constexpr std::chrono::seconds kWeatherRefetchAfter{1200};
inline constexpr std::chrono::seconds kWeatherRetryAfter{180};
inline constexpr std::chrono::seconds kWeatherPassTime{2};

// The weather_refresh command's request, taken by the provider's next pass,
// which it wakes; any number of requests between two passes count as one.
void request_weather_refresh();
bool take_weather_refresh();
// The provider's wake-up that a request gives (none: requests only wait).
void set_weather_refresh_wake(std::weak_ptr<ProviderWake> wake);

using WeatherClock = std::function<std::chrono::steady_clock::time_point()>;

// The provider's state and rules, apart from its thread.
class WeatherKeeper {
 public:
  WeatherKeeper(const WeatherService& service, std::shared_ptr<SharedSystemStatus> status, std::weak_ptr<App> app,
                WeatherClock clock = std::chrono::steady_clock::now);

  // One pass with this pass's settings and refresh request.
  void pass(const WeatherSettings& settings, bool refresh);
  // When the next pass fetches unless asked to: none while weather is off.
  std::optional<std::chrono::steady_clock::time_point> next_fetch() const;

 private:
  struct Key {
    std::string place;
    bool fahrenheit = false;
    bool operator==(const Key&) const = default;
  };

  void fetch(const Key& key, const WeatherSettings& settings);

  const WeatherService& service_;
  std::shared_ptr<SharedSystemStatus> status_;
  std::weak_ptr<App> app_;
  WeatherClock clock_;
  std::optional<Key> last_key_;
  std::chrono::steady_clock::time_point next_due_;
};

// The provider's loop over any service; never returns.
[[noreturn]] void run_weather_loop(const ProviderContext& context, const WeatherService& service, ProviderWait& waits);

// The thread body: the services of weather_service_from_env.
void run_weather_provider(ProviderContext context);

} // namespace pivra
