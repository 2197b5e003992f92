/*
 * Sends the weather commands through the command table to a loopback HTTPS server, so that the
 * encoded address, the reply limit and the failure sentences are checked over a real connection.
 * SetUp puts a WeatherService in the app's states and then registers the commands; call()
 * dispatches one by name and runs the shell until its reply arrives. Each test sets its routes
 * before it calls. The refresh request is process-wide state, which outlives a fixture.
 */
#include "app/providers/weather/weather_commands.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "app/http/http_agent.h"
#include "app/providers/weather/weather_provider.h"
#include "app/shell/dispatch.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/https_test_server.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// The weather commands over the real client, against a loopback HTTPS
// service trusted through the client's test option.
struct WeatherCommands : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    HttpAgentOptions options;
    options.trusted_ca_file = server.ca_file();
    // The geocoding base carries the path /geo, which is why search requests arrive at
    // /geo/v1/search.
    fake.app->states().manage(
        std::make_shared<WeatherService>(WeatherService{http_agent_maker(options), server.url(), server.url("/geo")}));
    register_weather_commands(table);
  }

  // The reply may come after invoke_handler has returned, so the shell is run until the callback
  // fills `reply`. After 60 s without one the result is the failure "no reply", which the calling
  // test then reports.
  CommandResult call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "settings",
                               [&](CommandResult r) { reply = std::move(r); }));
    // Each wait of the shell is short; an 11 MiB reply may take longer on a busy machine.
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !reply && std::chrono::steady_clock::now() < give_up;) {
      fake.shell->run_until([&] { return reply.has_value(); });
    }
    return reply.value_or(command_failed("no reply"));
  }

  test::TestHttpsServer server;
  test::FakeApp fake;
  CommandTable table;
};

TEST_F(WeatherCommands, SearchSendsTheEncodedNameAndRepliesThePlaces) {
  server.route("/geo/v1/search", {200, R"({"results":[{"name":"New York","latitude":40.71427,"longitude":-74.00597,)"
                                       R"("admin1":"New York","country":"United States"}]})"});
  CommandResult reply = call("weather_search", {{"query", "  New York "}});
  ASSERT_TRUE(reply) << reply.error().sentence;
  EXPECT_EQ(reply->json, R"([{"label":"New York, United States","latitude":40.71427,"longitude":-74.00597}])");
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/geo/v1/search?name=New%20York&count=6&language=en&format=json");
  EXPECT_EQ(server.requests()[0].header("user-agent"), http_user_agent());

  // A query of one letter is answered with an empty list and without a request, so the server's
  // count stays at 1.
  CommandResult none = call("weather_search", {{"query", "x"}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->json, "[]");
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(WeatherCommands, SearchFailuresAreTheServicesSentences) {
  server.route("/geo/v1/search", {503, "busy"});
  CommandResult busy = call("weather_search", {{"query", "Paris"}});
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().sentence, "Couldn't reach the weather service.");

  // 11 MiB is over the 10 MiB limit, so a status of 200 still ends in the sentence for unreadable
  // replies.
  server.route("/geo/v1/search", {200, std::string(11 * 1024 * 1024, ' ')});
  CommandResult huge = call("weather_search", {{"query", "Paris"}});
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().sentence, "The weather service sent something unreadable.");

  CommandResult refused = call("weather_search", {{"query", 5}});
  ASSERT_FALSE(refused);
}

TEST_F(WeatherCommands, FetchesReplaceBrokenUtf8AndRefreshIsTakenOnce) {
  const WeatherService service = *fake.app->states().get<WeatherService>();
  // \xe9 opens a three-byte sequence that the space breaks off, and \xff can't occur in UTF-8;
  // each becomes one U+FFFD and the space survives.
  server.route("/text", {200, "caf\xe9 \xff"});
  EXPECT_EQ(*fetch_weather_json(service, server.url("/text")), "caf\uFFFD \uFFFD");

  // Drops a request that an earlier test in this process may have left, so the takes below see
  // just this test's two.
  take_weather_refresh();
  CommandResult reply = call("weather_refresh");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->json, "null");
  EXPECT_TRUE(call("weather_refresh"));
  EXPECT_TRUE(take_weather_refresh());
  EXPECT_FALSE(take_weather_refresh());
}

} // namespace
} // namespace pivra
