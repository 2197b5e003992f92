/*
 * Builds the request to the forecast service, reads the JSON reply into one flat Forecast and puts
 * the weather codes into words. The reading is nested: read_forecast starts read_forecast_value,
 * which reads "current" and "daily" with a reader each, and those go down to single numbers. A
 * member that cannot be read gets a placeholder so that reading can go on, and finish then turns
 * the whole object into an error, so no placeholder leaves read_forecast.
 */
#include "app/providers/weather/forecast.h"

#include <fmt/format.h>

#include "core/json/json_reader.h"

namespace pivra {
namespace {

// Reads a double and narrows it. A number beyond the range of float, such as 1e300, is not refused
// but becomes infinity.
JsonResult<float> read_f32(const JsonValue& value) {
  JsonResult<double> number = read_f64(value);
  if (!number) return number.take_error();
  return static_cast<float>(*number);
}

JsonResult<std::uint8_t> read_u8(const JsonValue& value) {
  JsonResult<std::uint64_t> number = read_u64(value);
  if (!number) return number.take_error();
  // Tested before the cast, which would silently wrap: 300 would become 44.
  if (*number > 255) return invalid_value_error(value, "u8");
  return static_cast<std::uint8_t>(*number);
}

struct Current {
  float temperature = 0;
  std::uint8_t weather_code = 0;
  std::uint8_t is_day = 0;
};

struct Daily {
  std::vector<float> max;
  std::vector<float> min;
};

JsonResult<Current> read_current(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"temperature_2m", "weather_code", "is_day"};
  JsonObjectReader r(value, "struct Current", keys, UnknownKeys::skip);
  Current current;
  current.temperature = r.get("temperature_2m", Need::required, read_f32).value_or(0);
  current.weather_code = r.get("weather_code", Need::required, read_u8).value_or(0);
  current.is_day = r.get("is_day", Need::required, read_u8).value_or(0);
  return r.finish(current);
}

// Both lists are required but may be empty, so whoever uses daily_max or daily_min has to check
// before taking a first element.
JsonResult<Daily> read_daily(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"temperature_2m_max", "temperature_2m_min"};
  JsonObjectReader r(value, "struct Daily", keys, UnknownKeys::skip);
  Daily daily;
  daily.max = r.get("temperature_2m_max", Need::required, list_reader(read_f32)).value_or(std::vector<float>{});
  daily.min = r.get("temperature_2m_min", Need::required, list_reader(read_f32)).value_or(std::vector<float>{});
  return r.finish(std::move(daily));
}

JsonResult<Forecast> read_forecast_value(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"current", "daily"};
  JsonObjectReader r(value, "struct Forecast", keys, UnknownKeys::skip);
  std::optional<Current> current = r.get("current", Need::required, read_current);
  std::optional<Daily> daily = r.get("daily", Need::required, read_daily);
  Forecast forecast;
  // A part that failed to read is an empty optional and must not be dereferenced; finish refuses
  // the forecast in that case anyway.
  if (current) {
    forecast.temperature = current->temperature;
    forecast.weather_code = current->weather_code;
    forecast.is_day = current->is_day;
  }
  if (daily) {
    forecast.daily_max = std::move(daily->max);
    forecast.daily_min = std::move(daily->min);
  }
  return r.finish(std::move(forecast));
}

} // namespace

std::optional<Forecast> read_forecast(std::string_view body) {
  JsonResult<Forecast> forecast = read_json(body, read_forecast_value);
  if (!forecast) return std::nullopt;
  return std::move(*forecast);
}

std::string forecast_address(std::string_view base, double latitude, double longitude, bool fahrenheit) {
  // The format rounds to three decimals, so -0.1278 is sent as -0.128, and it ignores the locale,
  // so the decimal separator stays a point.
  return fmt::format(
      "{}/v1/forecast?latitude={:.3f}&longitude={:.3f}&current=temperature_2m,weather_code,is_day"
      "&daily=temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=1{}",
      base, latitude, longitude, fahrenheit ? "&temperature_unit=fahrenheit" : "");
}

// The known codes have gaps: 4 or 62 takes the default and gives an empty text, not the wording of
// a neighbour. The views point to string literals and stay valid for as long as the program runs.
std::string_view weather_summary(std::uint8_t code) {
  switch (code) {
  case 0: return "Clear";
  case 1: return "Mostly clear";
  case 2: return "Partly cloudy";
  case 3: return "Cloudy";
  case 45:
  case 48: return "Fog";
  case 51:
  case 52:
  case 53:
  case 54:
  case 55: return "Drizzle";
  case 56:
  case 57: return "Freezing drizzle";
  case 61: return "Light rain";
  case 63: return "Rain";
  case 65: return "Heavy rain";
  case 66:
  case 67: return "Freezing rain";
  case 71:
  case 73:
  case 75:
  case 77: return "Snow";
  case 80: return "Light showers";
  case 81:
  case 82: return "Showers";
  case 85:
  case 86: return "Snow showers";
  case 95: return "Thunderstorm";
  case 96:
  case 99: return "Thunderstorm with hail";
  default: return "";
  }
}

} // namespace pivra
