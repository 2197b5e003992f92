/*
 * Offers the weather functions as two commands: one asks for a refresh, the other runs a place
 * search and replies its results as JSON. The search takes its WeatherService from the
 * application's states, where register_weather_service puts it, so that has to run before a search
 * is called.
 */
#include "app/providers/weather/weather_commands.h"

#include "app/providers/weather/place_search.h"
#include "app/providers/weather/weather_provider.h"

namespace pivra {
namespace {

CommandResult weather_refresh(CommandCall&) {
  request_weather_refresh();
  return reply_json_text("null");
}

// Runs on the pool for blocking work, beside the provider and other searches.
CommandResult weather_search(CommandCall& call) {
  auto service = call.state<WeatherService>();
  const std::string query = call.text("query");
  // Asked before the service is dereferenced or the query used, so a call whose lookups failed
  // ends here with its refusal.
  if (call.failed()) return call.refusal();
  Result<std::vector<PlaceResult>, std::string> places = search_places(*service, query);
  if (!places) return command_failed(places.error());
  return reply_json_text(write_place_results(*places));
}

} // namespace

void register_weather_commands(CommandTable& table) {
  table.add("weather_refresh", CommandKind::sync, weather_refresh);
  table.add("weather_search", CommandKind::async, weather_search);
}

Status register_weather_service(const AppHandle& app, const ShellRecords&) {
  app->states().manage(std::make_shared<WeatherService>(weather_service_from_env()));
  return {};
}

} // namespace pivra
