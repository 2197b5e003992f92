#pragma once
// The forecast service's reply and request, and the short English summary
// of its weather codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

struct Forecast {
  float temperature = 0;          // current.temperature_2m
  std::uint8_t weather_code = 0;  // current.weather_code
  std::uint8_t is_day = 0;        // current.is_day
  std::vector<float> daily_max;   // daily.temperature_2m_max
  std::vector<float> daily_min;   // daily.temperature_2m_min
  bool operator==(const Forecast&) const = default;
};

// Read strictly: every member above required, the two codes whole numbers
// from 0 to 255, no null in a list, no member given twice, nothing but
// blanks after the object; other members are ignored. None when unreadable.
std::optional<Forecast> read_forecast(std::string_view body);

// "<base>/v1/forecast?latitude=52.520&longitude=-0.128&current=...": the
// coordinates with three decimals, "&temperature_unit=fahrenheit" last when
// asked for.
std::string forecast_address(std::string_view base, double latitude, double longitude, bool fahrenheit);

// "Clear", "Partly cloudy", ...; empty for a code the table does not know.
std::string_view weather_summary(std::uint8_t code);

} // namespace pivra
