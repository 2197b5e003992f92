/*
 * Reads the two base addresses from the environment and does the single GET that the weather code
 * builds on, turning failures into sentences for the user.
 */
#include "app/providers/weather/weather_service.h"

#include "app/http/http_agent.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

std::string base_from_env(const EnvLookup& env, const char* name, std::string_view fallback) {
  std::optional<std::string> value = env(name);
  std::string base = value && !value->empty() ? *value : std::string(fallback);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

} // namespace

WeatherService weather_service_from_env(const EnvLookup& env) {
  return WeatherService{http_agent_maker(), base_from_env(env, "PIVRA_FORECAST_URL", kDefaultForecastBase),
                        base_from_env(env, "PIVRA_GEOCODING_URL", kDefaultGeocodingBase)};
}

Result<std::string> fetch_weather_json(const WeatherService& service, const std::string& address) {
  Result<std::unique_ptr<HttpClient>> client = service.http();
  if (!client) return client.error();
  HttpRequest request{address};
  request.time_limit = kWeatherRequestLimit;
  Result<HttpText, HttpError> reply = (*client)->get_text(request, kWeatherReplyLimit);
  if (!reply) {
    // Too long a body is told apart by comparing with the very error the client gives for this
    // limit; both places must use the same constant.
    if (reply.error() == http_reply_too_long(kWeatherReplyLimit)) return Error{std::string(kWeatherUnreadable)};
    return Error{std::string(kWeatherUnreachable)};
  }
  return sanitize_utf8(reply->body);
}

} // namespace pivra
