/*
 * Checks when WeatherKeeper fetches, what it stores and when it emits, without a network or real
 * waiting. KeeperFixture joins scripted replies, keyed by address, to a clock that moves when a
 * test adds to `now`. A test scripts an answer, runs pass() and compares the counts of requests
 * and deliveries, both of which add up over the fixture's life. The last but one test leaves the
 * keeper out and exercises the process-wide refresh request and its wake.
 */
#include <gtest/gtest.h>

#include "app/http/fake_http.h"
#include "app/providers/weather/forecast.h"
#include "app/providers/weather/weather_provider.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// `temp` goes into the JSON as written, so "22" and "21.7" are both numbers there. The daily lists
// hold two days; the keeper reads the first, hence a high of 24.5 and a low of 12.25.
std::string forecast_body(const std::string& temp, int code = 2) {
  return R"({"current":{"temperature_2m":)" + temp + R"(,"weather_code":)" + std::to_string(code) +
         R"(,"is_day":1},"daily":{"temperature_2m_max":[24.5,30],"temperature_2m_min":[12.25,10]}})";
}

// A keeper over scripted replies, a clock the test moves, and the pages'
// "system-status" events counted.
struct KeeperFixture {
  FakeHttp http;
  WeatherService service{http.maker(), "https://forecast.test", "https://geo.test"};
  test::FakeApp fake;
  std::shared_ptr<SharedSystemStatus> status = std::make_shared<SharedSystemStatus>();
  // Must stay declared before `keeper`, whose constructor already calls the clock and so reads
  // this member.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 100h;
  WeatherKeeper keeper{service, status, fake.app, [this] { return now; }};
  WeatherSettings settings{true, "Berlin", 52.52, 13.405, false};

  // With a page listening, each emitted event ends up in the shell's deliveries, which events()
  // counts.
  KeeperFixture() { fake.app->events().page_listen("island", "system-status"); }

  // Built by the same forecast_address the keeper uses, so a scripted answer matches one exact
  // combination of unit and coordinates.
  std::string address(bool fahrenheit = false, double latitude = 52.52, double longitude = 13.405) const {
    return forecast_address("https://forecast.test", latitude, longitude, fahrenheit);
  }
  void pass(bool refresh = false) { keeper.pass(settings, refresh); }
  std::size_t fetches() const { return http.requests().size(); }
  // Deliveries wait in the shell until it runs, so pending work is run before counting. The count
  // is a total: an unchanged number means that nothing was emitted.
  std::size_t events() {
    fake.shell->run_pending();
    return fake.shell->deliveries.size();
  }
  std::optional<WeatherSnapshot> weather() const { return status->copy().weather; }
};

TEST(WeatherKeeper, FetchesAtOnceThenEveryTwentyMinutesAndEmitsOnlyChanges) {
  KeeperFixture k;
  k.http.answer(k.address(), {200, forecast_body("21.7")});
  k.pass();
  EXPECT_EQ(k.weather(), (WeatherSnapshot{"Berlin", "Partly cloudy", 21.7f, 24.5f, 12.25f, true, false, 2}));
  EXPECT_EQ(k.events(), 1u);
  EXPECT_EQ(k.fake.shell->deliveries[0].payload,
            R"({"battery":null,"weather":{"place":"Berlin","temp":21.7,"high":24.5,"low":12.25,"code":2,)"
            R"("is_day":true,"summary":"Partly cloudy","fahrenheit":false}})");

  // One second short of the 1200 s. The keeper skips while the clock is before the due time, so
  // the pass at exactly 1200 s fetches.
  k.now += 1199s;
  k.pass();
  EXPECT_EQ(k.fetches(), 1u);
  k.now += 1s;
  k.pass();
  EXPECT_EQ(k.fetches(), 2u);
  EXPECT_EQ(k.events(), 1u);  // the same numbers again: nothing to tell

  k.http.answer(k.address(), {200, forecast_body("22")});
  k.pass(true);
  EXPECT_EQ(k.fetches(), 3u);
  EXPECT_EQ(k.weather()->temp, 22.0f);
  EXPECT_EQ(k.events(), 2u);
}

TEST(WeatherKeeper, AUnitOrPlaceChangeFetchesAtTheNextPassButNewCoordinatesWait) {
  KeeperFixture k;
  k.http.answer(k.address(), {200, forecast_body("20")});
  k.http.answer(k.address(true), {200, forecast_body("68")});
  k.pass();
  // The unit belongs to the key that the keeper compares, so this pass fetches although the clock
  // has not moved.
  k.settings.fahrenheit = true;
  k.pass();
  ASSERT_EQ(k.fetches(), 2u);
  EXPECT_EQ(k.http.requests()[1].url, k.address(true));
  EXPECT_TRUE(k.weather()->fahrenheit);
  EXPECT_EQ(k.weather()->temp, 68.0f);

  // Coordinates alone are not part of what decides a fetch.
  k.settings.latitude = 48.137;
  k.settings.longitude = 11.575;
  k.http.answer(k.address(true, 48.137, 11.575), {200, forecast_body("50")});
  k.pass();
  EXPECT_EQ(k.fetches(), 2u);
  k.pass(true);
  EXPECT_EQ(k.http.requests().back().url, k.address(true, 48.137, 11.575));

  // The coordinates are unchanged, so the address is the one already scripted; the new name alone
  // causes the fourth fetch.
  k.settings.place = "München";
  k.pass();
  EXPECT_EQ(k.fetches(), 4u);
  EXPECT_EQ(k.weather()->place, "München");
}

TEST(WeatherKeeper, TurnedOffClearsTheWeatherOnceAndTurnedOnFetchesAgain) {
  KeeperFixture k;
  k.http.answer(k.address(), {200, forecast_body("20")});
  k.pass();
  ASSERT_TRUE(k.weather());
  ASSERT_EQ(k.events(), 1u);

  k.settings.enabled = false;
  k.pass();
  EXPECT_EQ(k.weather(), std::nullopt);
  EXPECT_EQ(k.events(), 2u);
  EXPECT_EQ(k.fake.shell->deliveries.back().payload, R"({"battery":null,"weather":null})");
  // The key was already empty at the last pass, so this one returns early. The refresh after it
  // gets past that check, but finds no weather to clear and emits nothing.
  k.pass();
  k.pass(true);  // a refresh while off asks nothing
  EXPECT_EQ(k.events(), 2u);
  EXPECT_EQ(k.fetches(), 1u);

  // The pass while off left no key behind, so turning weather on counts as a change and fetches
  // before the 20 minutes are over.
  k.settings.enabled = true;
  k.pass();
  EXPECT_EQ(k.fetches(), 2u);
  EXPECT_TRUE(k.weather());

  // An empty place gives no key, just as turning weather off does.
  k.settings.place = "";
  k.pass();
  EXPECT_EQ(k.weather(), std::nullopt);
}

TEST(WeatherKeeper, AFailedFetchKeepsTheOldWeatherAndRetriesAfterThreeMinutes) {
  // In order: an error status, a failed transfer, text after the JSON, a weather code that isn't
  // written as an integer, empty daily lists, and a body one byte over the limit. The third would
  // be a good forecast without its last byte, and its code 3 would change the snapshot if it were
  // accepted.
  const FakeHttpAnswer failures[] = {
      {500, "Internal Server Error"},
      {200, "", "Operation timed out after 15000 milliseconds"},
      {200, forecast_body("20", 3) + "x"},
      {200, R"({"current":{"temperature_2m":1,"weather_code":3.0,"is_day":1},"daily":{"temperature_2m_max":[1],"temperature_2m_min":[1]}})"},
      {200, R"({"current":{"temperature_2m":1,"weather_code":3,"is_day":1},"daily":{"temperature_2m_max":[],"temperature_2m_min":[]}})"},
      {200, std::string(kWeatherReplyLimit + 1, ' ')},
  };
  for (const FakeHttpAnswer& failure : failures) {
    KeeperFixture k;
    k.http.answer(k.address(), {200, forecast_body("20")});
    k.pass();
    const std::optional<WeatherSnapshot> shown = k.weather();
    ASSERT_TRUE(shown);

    k.http.answer(k.address(), failure);
    k.now += 1200s;
    k.pass();
    EXPECT_EQ(k.fetches(), 2u);
    EXPECT_EQ(k.weather(), shown) << failure.body.substr(0, 80);

    // With the failure at T, the next try is due at T+180, so T+179 asks nothing. The refresh at
    // T+179 fails too and moves the due time to T+359, which the 180 s step below reaches exactly.
    k.now += 179s;
    k.pass();
    EXPECT_EQ(k.fetches(), 2u);
    k.pass(true);  // a refresh request does not wait
    EXPECT_EQ(k.fetches(), 3u);
    k.now += 180s;
    k.pass();
    EXPECT_EQ(k.fetches(), 4u);
    // The one event is from the first good fetch; failures emit nothing.
    EXPECT_EQ(k.events(), 1u);
  }
}

TEST(WeatherKeeper, RefreshRequestsBetweenTwoPassesCountAsOneAndWakeTheProvider) {
  auto wake = std::make_shared<ProviderWake>();
  set_weather_refresh_wake(wake);
  // Clears the process-wide flag first, so that the two requests below are all it can report.
  take_weather_refresh();
  request_weather_refresh();
  request_weather_refresh();
  EXPECT_EQ(wake->take(), kWokenBySource);
  EXPECT_TRUE(take_weather_refresh());
  EXPECT_FALSE(take_weather_refresh());
  // The wake slot is shared by the whole process, so it is emptied for the tests that follow.
  set_weather_refresh_wake({});
}

// Between passes the provider sleeps until the next fetch is due; with the
// weather off, until the settings change or a refresh is asked for.
TEST(WeatherKeeper, SleepsUntilTheNextFetchIsDue) {
  KeeperFixture k;
  // The due time is set from construction on, but it isn't reported until a pass has had a key.
  EXPECT_EQ(k.keeper.next_fetch(), std::nullopt) << "before the first pass";
  k.http.answer(k.address(), {200, forecast_body("20")});
  k.pass();
  EXPECT_EQ(k.keeper.next_fetch(), k.now + 1200s);
  // 60 s of the 1200 s are gone, which leaves 1140 s.
  k.now += 60s;
  k.pass();
  EXPECT_EQ(k.keeper.next_fetch(), k.now + 1140s) << "a pass that fetches nothing keeps the time";
  k.http.answer(k.address(), {503, ""});
  // A failed refresh replaces the due time still ahead, 1140 s away, with the shorter retry of 180
  // s.
  k.pass(true);
  EXPECT_EQ(k.keeper.next_fetch(), k.now + 180s) << "after a failure";
  k.settings.enabled = false;
  k.pass();
  EXPECT_EQ(k.keeper.next_fetch(), std::nullopt);
}

} // namespace
} // namespace pivra
