/*
 * Checks the forecast reader, the request address, the wording of the weather codes and the
 * weather part of the system status JSON. The reader is tried on a reply from the testdata folder
 * and on a table of small bodies that vary one valid reply, each marked as readable or not. The
 * status test builds its snapshot by hand and needs no reply.
 */
#include "app/providers/weather/forecast.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/providers/system_status.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

std::string testdata(const std::string& name) {
  return read_test_file(std::filesystem::path(PIVRA_SOURCE_DIR) / "app/providers/weather/testdata" / name);
}

TEST(Forecast, ReadsTheServicesReplyIgnoringWhatItDoesNotNeed) {
  std::optional<Forecast> forecast = read_forecast(testdata("forecast-berlin.json"));
  ASSERT_TRUE(forecast);
  EXPECT_EQ(*forecast, (Forecast{3.7f, 61, 1, {5.2f}, {-0.4f}}));
}

TEST(Forecast, RefusesRepliesThatAreNotExactlyAForecast) {
  // A valid "daily" member shared by many cases, so that their outcome depends on "current" or on
  // what follows in the body.
  const std::string daily = R"("daily":{"temperature_2m_max":[5],"temperature_2m_min":[-1]})";
  struct Case {
    std::string body;
    bool readable;
  };
  // A code has to be written as an integer: 3.0 is refused although its value is whole. 256 is the
  // first number past the range of the type, and -1 is below it. Empty lists are accepted, a null
  // inside a list is not.
  const Case cases[] = {
      {R"({"current":{"temperature_2m":21,"weather_code":3,"is_day":0},)" + daily + "}", true},
      {R"({"current":{"temperature_2m":1e300,"weather_code":3,"is_day":0},)" + daily + "}", true},
      {R"({"current":{"temperature_2m":2,"weather_code":3.0,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3.5,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":2,"weather_code":300,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":2,"weather_code":-1,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":256},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":null,"weather_code":3,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":"2","weather_code":3,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"weather_code":3,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":0}})", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":0},"daily":{"temperature_2m_max":[5,null],"temperature_2m_min":[1]}})",
       false},
      {R"({"current":{"temperature_2m":2,"temperature_2m":3,"weather_code":3,"is_day":0},)" + daily + "}", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":0},)" + daily + R"(,"daily":{}})", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":0},)" + daily + "} junk", false},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":0},)" + daily + "}\n\t ", true},
      {R"({"current":{"temperature_2m":2,"weather_code":3,"is_day":0},"daily":{"temperature_2m_max":[],"temperature_2m_min":[]}})",
       true},
      {"[]", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read_forecast(c.body).has_value(), c.readable) << c.body;
  // The case is picked by its index, so the body with 1e300 has to stay second in the table. It
  // fits a double but not a float, which leaves infinity.
  EXPECT_TRUE(std::isinf(read_forecast(cases[1].body)->temperature));
}

// The coordinates show both effects of the fixed three decimals: 52.52 is padded to 52.520 and
// -0.1278 is rounded to -0.128. Without Fahrenheit the address names no temperature unit at all.
TEST(Forecast, AsksForThePlaceWithThreeDecimalsAndTheUnit) {
  EXPECT_EQ(forecast_address("https://f.test", 52.52, -0.1278, false),
            "https://f.test/v1/forecast?latitude=52.520&longitude=-0.128&current=temperature_2m,weather_code,is_day"
            "&daily=temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=1");
  EXPECT_EQ(forecast_address("http://f.test", 0, 0, true),
            "http://f.test/v1/forecast?latitude=0.000&longitude=0.000&current=temperature_2m,weather_code,is_day"
            "&daily=temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=1&temperature_unit=fahrenheit");
}

// The codes 4, 50, 58, 62 and 100 lie in gaps of the table or past its end and must give an empty
// text; 255 is the largest code the type can hold.
TEST(Forecast, SummarisesTheWeatherCodes) {
  // The code is kept as an int so that a failure prints it as a number; a std::uint8_t would be
  // streamed as a character.
  const std::pair<int, std::string_view> cases[] = {
      {0, "Clear"},  {1, "Mostly clear"},  {2, "Partly cloudy"}, {3, "Cloudy"},  {4, ""},
      {45, "Fog"},   {48, "Fog"},          {50, ""},             {51, "Drizzle"}, {53, "Drizzle"},
      {55, "Drizzle"}, {57, "Freezing drizzle"}, {58, ""},        {61, "Light rain"}, {62, ""},
      {63, "Rain"},  {65, "Heavy rain"},   {67, "Freezing rain"}, {77, "Snow"},   {80, "Light showers"},
      {82, "Showers"}, {86, "Snow showers"}, {95, "Thunderstorm"}, {96, "Thunderstorm with hail"},
      {99, "Thunderstorm with hail"}, {100, ""}, {255, ""},
  };
  for (const auto& [code, summary] : cases) EXPECT_EQ(weather_summary(static_cast<std::uint8_t>(code)), summary) << code;
}

TEST(WeatherSnapshot, IsWrittenInsideTheSystemStatusWithShortestTemperatures) {
  SystemStatus status;
  // The members are set by position, and their order is not that of the JSON: the summary comes
  // second and the code last.
  status.weather = WeatherSnapshot{"Berlin", "Light rain", 3.7f, 5.2f, -0.4f, true, false, 61};
  EXPECT_EQ(write_system_status(status),
            R"({"battery":null,"weather":{"place":"Berlin","temp":3.7,"high":5.2,"low":-0.4,"code":61,)"
            R"("is_day":true,"summary":"Light rain","fahrenheit":false}})");
  // JSON has no number for NaN, so it is written as null, while a whole temperature keeps its
  // decimal: 80.0 and not 80.
  status.weather->temp = std::nanf("");
  status.weather->high = 80.0f;
  EXPECT_NE(write_system_status(status).find(R"("temp":null,"high":80.0,)"), std::string::npos);
  // A temperature that is not a number never equals itself.
  EXPECT_NE(status, status);
}

} // namespace
} // namespace pivra
