/*
 * Finds places by name through the geocoding service and writes them as JSON. search_places trims
 * and encodes the query, fetches the reply and gives it to read_places, which parses the hits and
 * reduces each to a label with coordinates. Writing the JSON is a separate step left to the
 * caller. Only a failed fetch counts as an error; an unreadable reply looks the same as one
 * without hits.
 */
#include "app/providers/weather/place_search.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/text/percent_encode.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

struct GeoResult {
  std::string name;
  double latitude = 0;
  double longitude = 0;
  std::optional<std::string> admin1;
  std::optional<std::string> country;
};

// Name and coordinates are required, region and country are not. A single hit that lacks a
// required member fails the whole list, so the good hits beside it are lost too.
JsonResult<GeoResult> read_geo_result(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"name", "latitude", "longitude", "admin1", "country"};
  JsonObjectReader r(value, "struct GeoResult", keys, UnknownKeys::skip);
  GeoResult result;
  result.name = r.get("name", Need::required, read_string).value_or("");
  result.latitude = r.get("latitude", Need::required, read_f64).value_or(0);
  result.longitude = r.get("longitude", Need::required, read_f64).value_or(0);
  result.admin1 = r.get("admin1", Need::optional, read_string);
  result.country = r.get("country", Need::optional, read_string);
  return r.finish(std::move(result));
}

JsonResult<std::vector<GeoResult>> read_geo_reply(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"results"};
  JsonObjectReader r(value, "struct GeoReply", keys, UnknownKeys::skip);
  std::vector<GeoResult> results =
      r.get("results", Need::defaulted, list_reader(read_geo_result)).value_or(std::vector<GeoResult>{});
  return r.finish(std::move(results));
}

// name, then admin1 and country when present, not empty and not already there.
std::string place_label(const GeoResult& hit) {
  std::vector<std::string_view> parts = {hit.name};
  for (const std::optional<std::string>& part : {hit.admin1, hit.country}) {
    if (!part || part->empty() || std::find(parts.begin(), parts.end(), *part) != parts.end()) continue;
    parts.push_back(*part);
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

} // namespace

std::vector<PlaceResult> read_places(std::string_view body) {
  JsonResult<std::vector<GeoResult>> hits = read_json(body, read_geo_reply);
  std::vector<PlaceResult> places;
  if (!hits) return places;
  for (const GeoResult& hit : *hits) places.push_back(PlaceResult{place_label(hit), hit.latitude, hit.longitude});
  return places;
}

Result<std::vector<PlaceResult>, std::string> search_places(const WeatherService& service, std::string_view query) {
  const std::string_view trimmed = trim_white_space(query);
  // Counts code points of the trimmed text, not bytes: "ü" takes two bytes in UTF-8 but is one
  // character, so it sends no request.
  if (count_code_points(trimmed) < 2) return std::vector<PlaceResult>{};
  // Encoding keeps the query inside the name parameter: "New York" becomes "New%20York", and an
  // "&" typed by the user cannot start another parameter.
  const std::string address = fmt::format("{}/v1/search?name={}&count=6&language=en&format=json",
                                          service.geocoding_base, percent_encode_component(trimmed));
  Result<std::string> body = fetch_weather_json(service, address);
  // The text becomes the error side of the Result, whose error type is a plain string; the vector
  // returned below becomes its value side.
  if (!body) return body.error().message;
  return read_places(*body);
}

std::string write_place_results(const std::vector<PlaceResult>& places) {
  JsonWriter out;
  out.begin_array();
  for (const PlaceResult& place : places) {
    out.begin_object();
    out.key("label");
    out.string(place.label);
    out.key("latitude");
    // A whole number keeps its decimal here, so 4 is written as 4.0.
    out.floating(place.latitude);
    out.key("longitude");
    out.floating(place.longitude);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

} // namespace pivra
