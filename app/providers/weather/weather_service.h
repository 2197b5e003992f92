#pragma once
// The outside services the weather asks: a forecast and a geocoding base
// address (the public services by default; PIVRA_FORECAST_URL and
// PIVRA_GEOCODING_URL replace them, http or https) and the client maker.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/http/http_client.h"
#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kDefaultForecastBase = "https://api.open-meteo.com";
inline constexpr std::string_view kDefaultGeocodingBase = "https://geocoding-api.open-meteo.com";
inline constexpr std::chrono::seconds kWeatherRequestLimit{15};
inline constexpr std::size_t kWeatherReplyLimit = 10 * 1024 * 1024;

inline constexpr std::string_view kWeatherUnreachable = "Couldn't reach the weather service.";
inline constexpr std::string_view kWeatherUnreadable = "The weather service sent something unreadable.";

struct WeatherService {
  HttpClientMaker http;
  std::string forecast_base;
  std::string geocoding_base;
};

// The application's services: http_agent and the addresses from `env`.
WeatherService weather_service_from_env(const EnvLookup& env = process_env);

// One GET of `address` with a 15 s limit: the body as text (invalid UTF-8
// replaced), or "Couldn't reach the weather service." for any failure of
// the request or a status of 400 or more, "The weather service sent
// something unreadable." for a body over 10 MiB, or the client maker's own
// text when no client can be made.
Result<std::string> fetch_weather_json(const WeatherService& service, const std::string& address);

} // namespace pivra
