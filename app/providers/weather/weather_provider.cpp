/*
 * Fetches the forecast on the provider's own thread and writes it to the shared system status. The
 * loop gives WeatherKeeper a fresh copy of the settings and the taken refresh request; pass()
 * decides whether to fetch, clear or do nothing, and next_fetch() tells the loop how long it may
 * sleep. Other threads reach the loop through the atomic request flag and the wake, which has its
 * own lock.
 */
#include "app/providers/weather/weather_provider.h"

#include <mutex>
#include <thread>

#include "app/providers/weather/forecast.h"

namespace pivra {
namespace {

std::atomic<bool> refresh_requested{false};
std::mutex refresh_wake_lock;
// Weak, so that this slot doesn't keep the wake alive; once its owner is gone, a request just sets
// the flag.
std::weak_ptr<ProviderWake> refresh_wake;

} // namespace

void request_weather_refresh() {
  // Set before the wake is notified. The other way round, the loop could wake, find no request and
  // go back to sleep with one pending.
  refresh_requested.store(true);
  std::lock_guard lock(refresh_wake_lock);
  if (std::shared_ptr<ProviderWake> wake = refresh_wake.lock()) wake->notify(kWokenBySource);
}

void set_weather_refresh_wake(std::weak_ptr<ProviderWake> wake) {
  std::lock_guard lock(refresh_wake_lock);
  refresh_wake = std::move(wake);
}

bool take_weather_refresh() { return refresh_requested.exchange(false); }

// Keeps a reference to `service`, which must outlive the keeper. next_due_ calls clock_, so it has
// to stay declared after it.
WeatherKeeper::WeatherKeeper(const WeatherService& service, std::shared_ptr<SharedSystemStatus> status,
                             std::weak_ptr<App> app, WeatherClock clock)
    : service_(service), status_(std::move(status)), app_(std::move(app)), clock_(std::move(clock)),
      next_due_(clock_()) {}

void WeatherKeeper::pass(const WeatherSettings& settings, bool refresh) {
  std::optional<Key> key;
  if (settings.enabled && !settings.place.empty()) key = Key{settings.place, settings.fahrenheit};
  // Without a key the due time doesn't matter: once cleared, passes return here until the settings
  // give a key or a refresh is asked for.
  if (!refresh && key == last_key_ && (!key || clock_() < next_due_)) return;
  // Stored before the fetch, so a failed one waits for its retry time instead of looking like a
  // changed place at the next pass.
  last_key_ = key;
  if (!key) {
    update_system_status(*status_, app_, [](SystemStatus& status) {
      if (!status.weather) return false;
      status.weather.reset();
      return true;
    });
    return;
  }
  fetch(*key, settings);
}

std::optional<std::chrono::steady_clock::time_point> WeatherKeeper::next_fetch() const {
  if (!last_key_) return std::nullopt;
  return next_due_;
}

void WeatherKeeper::fetch(const Key& key, const WeatherSettings& settings) {
  Result<std::string> body = fetch_weather_json(
      service_, forecast_address(service_.forecast_base, settings.latitude, settings.longitude, key.fahrenheit));
  std::optional<Forecast> forecast = body ? read_forecast(*body) : std::nullopt;
  // The first element of both lists is read below, so an empty list counts as a failed fetch.
  if (!forecast || forecast->daily_max.empty() || forecast->daily_min.empty()) {
    next_due_ = clock_() + kWeatherRetryAfter;
    return;
  }
  WeatherSnapshot snapshot{key.place,
                           std::string(weather_summary(forecast->weather_code)),
                           forecast->temperature,
                           forecast->daily_max[0],
                           forecast->daily_min[0],
                           forecast->is_day != 0,
                           key.fahrenheit,
                           forecast->weather_code};
  next_due_ = clock_() + kWeatherRefetchAfter;
  // Returning false reports that nothing changed, so no event goes out. `snapshot` is moved from
  // on a change and must not be used afterwards.
  update_system_status(*status_, app_, [&snapshot](SystemStatus& status) {
    if (status.weather == snapshot) return false;
    status.weather = std::move(snapshot);
    return true;
  });
}

void run_weather_loop(const ProviderContext& context, const WeatherService& service, ProviderWait& waits) {
  WeatherKeeper keeper(service, context.system_status, context.app);
  set_weather_refresh_wake(waits.wake());
  for (;;) {
    const Settings settings = snapshot_settings(context.settings);
    keeper.pass(settings.weather, take_weather_refresh());
    // A press or a save brings the next pass forward, to one pass from
    // now: everything asked for meanwhile comes together in it (choosing a
    // place saves it and asks for a refresh; a press repeated is one fetch).
    if (waits.wait(nullptr, keeper.next_fetch()) != 0) std::this_thread::sleep_for(kWeatherPassTime);
  }
}

void run_weather_provider(ProviderContext context) {
  const WeatherService service = weather_service_from_env();
  ProviderWait waits(context);
  run_weather_loop(context, service, waits);
}

} // namespace pivra
