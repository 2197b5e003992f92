#pragma once
// The weather member of the system status: the forecast for the place the
// user chose, as the island shows it.

#include <cstdint>
#include <optional>
#include <string>

namespace pivra {

class JsonWriter;

struct WeatherSnapshot {
  std::string place;    // the settings' place text it was fetched for
  std::string summary;  // weather_summary of code; may be empty
  float temp = 0;
  float high = 0;
  float low = 0;
  bool is_day = false;
  bool fahrenheit = false;
  std::uint8_t code = 0;
  // Temperatures compare as exact 32-bit values, so NaN never equals itself.
  bool operator==(const WeatherSnapshot&) const = default;
};

// The value of the "weather" key: {"place","temp","high","low","code",
// "is_day","summary","fahrenheit"} in this order, or null.
void write_weather_snapshot(JsonWriter& writer, const std::optional<WeatherSnapshot>& weather);

} // namespace pivra
