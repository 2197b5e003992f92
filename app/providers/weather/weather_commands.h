#pragma once
// weather_refresh and weather_search for the pages, and the set-up step that
// registers the services weather_search asks.

#include <string_view>

#include "app/shell/app.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kWeatherSetupStep = "weather service";

// weather_refresh: the provider fetches at its next pass; null.
// weather_search {query}: the places found, or the search's sentence.
void register_weather_commands(CommandTable& table);

Status register_weather_service(const AppHandle& app, const ShellRecords& records);

} // namespace pivra
