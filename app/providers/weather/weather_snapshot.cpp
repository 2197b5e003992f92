/*
 * Writes the weather as a JSON object with a fixed key order, or null when there is none.
 */
#include "app/providers/weather/weather_snapshot.h"

#include "core/json/json_writer.h"

namespace pivra {

void write_weather_snapshot(JsonWriter& out, const std::optional<WeatherSnapshot>& weather) {
  if (!weather) {
    out.null();
    return;
  }
  out.begin_object();
  out.key("place");
  out.string(weather->place);
  out.key("temp");
  // Written as a 32-bit value, 21.7f comes out as 21.7; widened to double it would show digits
  // such as 21.700000762939453.
  out.floating32(weather->temp);
  out.key("high");
  out.floating32(weather->high);
  out.key("low");
  out.floating32(weather->low);
  out.key("code");
  out.unsigned_integer(weather->code);
  out.key("is_day");
  out.boolean(weather->is_day);
  out.key("summary");
  out.string(weather->summary);
  out.key("fahrenheit");
  out.boolean(weather->fahrenheit);
  out.end_object();
}

} // namespace pivra
