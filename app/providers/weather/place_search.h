#pragma once
// The settings page's place search: up to six places for what the user
// typed, each with a label ("Paris, Île-de-France, France") and its
// coordinates, from the geocoding service.

#include <string>
#include <string_view>
#include <vector>

#include "app/providers/weather/weather_service.h"
#include "core/base/result.h"

namespace pivra {

struct PlaceResult {
  std::string label;
  double latitude = 0;
  double longitude = 0;
  bool operator==(const PlaceResult&) const = default;
};

// The places of a geocoding reply in the service's order; an unreadable
// reply, or one without "results", gives none.
std::vector<PlaceResult> read_places(std::string_view body);

// The trimmed query under two characters gives none without asking; a
// failed request gives fetch_weather_json's text.
Result<std::vector<PlaceResult>, std::string> search_places(const WeatherService& service, std::string_view query);

// [{"label","latitude","longitude"}, ...]
std::string write_place_results(const std::vector<PlaceResult>& places);

} // namespace pivra
