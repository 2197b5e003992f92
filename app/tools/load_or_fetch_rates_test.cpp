// The rates from the cache or the service: on a fake clock and a scripted
// service, then with the real client against a loopback HTTPS server.

#include "app/tools/load_or_fetch_rates.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/http/fake_http.h"
#include "app/http/http_agent.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

// Unix milliseconds for 2025-03-08 02:13:20 UTC, the day after the date in kGoodReply. The same
// number must show up as fetched_at in the file a fetch stores.
constexpr std::uint64_t kNow = 1'741'400'000'000;
const std::string kService = "https://rates.test";
const std::string kLatest = kService + "/v1/latest?base=EUR";
constexpr const char* kGoodReply = R"({"amount":1.0,"base":"EUR","date":"2025-03-07","rates":{"USD":1.08,"JPY":160.5}})";

// Differs from kGoodReply in the date and the dollar rate, 1.05 against 1.08, so comparing a
// result with it tells whether the cache or the service supplied the rates.
Rates cached_at(std::uint64_t fetched_at) { return Rates{"2025-03-01", {{"EUR", 1.0}, {"USD", 1.05}}, fetched_at}; }

// The clock stands still at kNow, so a test sets the age of the cache through the fetched_at it
// writes. GoogleTest builds a new fixture for each test, so no cache file or scripted answer
// carries over.
class RatesFixture : public ::testing::Test {
 protected:
  RatesSource source() { return RatesSource{kService, http.maker(), [] { return kNow; }}; }
  std::filesystem::path file() const { return folder / "rates.json"; }
  void write_cache(const Rates& rates) { write_test_file(file(), rates_to_json(rates)); }
  Result<Rates> load() { return load_or_fetch_rates(folder.path(), source()); }

  TempFolder folder;
  FakeHttp http;
};

TEST_F(RatesFixture, ACacheYoungerThanTwelveHoursIsUsedAndAnOlderOneIsFetchedAgain) {
  http.answer(kLatest, {200, kGoodReply});
  // Age 43'199'999 ms, one millisecond below kRatesFreshMs.
  const Rates young = cached_at(kNow - 43'199'999);
  write_cache(young);
  Result<Rates> rates = load();
  ASSERT_TRUE(rates) << rates.error().message;
  EXPECT_EQ(*rates, young);
  // The service would have answered; the empty request list shows that it was not asked.
  EXPECT_TRUE(http.requests().empty());

  // An age of exactly 43'200'000 ms is already stale, because the cache has to be younger than the
  // limit.
  write_cache(cached_at(kNow - 43'200'000));
  rates = load();
  ASSERT_TRUE(rates) << rates.error().message;
  // The reply lists no EUR, yet the result has it at 1.0: the base currency is added to what the
  // service sends. The fetch is dated with the source's clock.
  const Rates fresh{"2025-03-07", {{"EUR", 1.0}, {"JPY", 160.5}, {"USD", 1.08}}, kNow};
  EXPECT_EQ(*rates, fresh);
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(http.requests()[0].url, kLatest);
  EXPECT_EQ(http.requests()[0].time_limit, std::chrono::milliseconds(15'000));
  // The file is compared as text. Its codes stand in alphabetical order although the reply sent
  // USD before JPY, and the reply's amount and base are not stored.
  EXPECT_EQ(read_test_file(file()), R"({"date":"2025-03-07","rates":{"EUR":1.0,"JPY":160.5,"USD":1.08},"fetched_at":1741400000000})");
  EXPECT_TRUE(temporary_files_in(folder.path()).empty());
}

TEST_F(RatesFixture, ACacheFromTheFutureCountsAsFresh) {
  // Dated one day ahead, as after the system clock was set back. In unsigned arithmetic kNow minus
  // this date would wrap to a huge age, so the comparison must not make such a file look stale.
  const Rates ahead = cached_at(kNow + 86'400'000);
  write_cache(ahead);
  Result<Rates> rates = load();
  ASSERT_TRUE(rates);
  EXPECT_EQ(*rates, ahead);
  EXPECT_TRUE(http.requests().empty());
}

TEST_F(RatesFixture, AFailedFetchFallsBackToTheStaleCacheUnchanged) {
  const Rates old = cached_at(kNow - 2 * 86'400'000);
  write_cache(old);
  // Kept to show that the fallback rewrites nothing. With a new fetched_at the old rates would
  // pass as fresh for another 12 hours; unchanged, they let the next load ask the service again.
  const std::string bytes = read_test_file(file());
  http.answer(kLatest, {0, "", "Could not connect to server"});
  Result<Rates> rates = load();
  ASSERT_TRUE(rates) << rates.error().message;
  EXPECT_EQ(*rates, old);
  EXPECT_EQ(read_test_file(file()), bytes);

  // Well-formed and with status 200, but for base USD, so it counts as a failed fetch and must not
  // replace the euro rates.
  http.answer(kLatest, {200, R"({"base":"USD","date":"2025-03-07","rates":{"EUR":0.92}})"});
  rates = load();
  ASSERT_TRUE(rates);
  EXPECT_EQ(*rates, old);

  // Here no client can be made at all, and the stale file still wins over the error.
  http.fail_to_make("TLS is unavailable: no CA bundle");
  rates = load();
  ASSERT_TRUE(rates);
  EXPECT_EQ(*rates, old);
}

TEST_F(RatesFixture, WithoutACacheEachFailureHasItsSentence) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
    std::string_view sentence;
  };
  // One byte past the limit, 10'485'761 in all.
  const std::string over_cap(kRatesReplyLimit + 1, ' ');
  // The status 500 row carries a good body, so the status alone must refuse it. 1e400 is beyond
  // the largest double, about 1.8e308. In the "nothing kept" row each entry breaks one rule: lower
  // case, four letters, zero, negative, two letters.
  const Case cases[] = {
      {"transport failure", {0, "", "Could not connect to server"}, kRatesUnreachable},
      {"time-out", {0, "", "Timeout was reached"}, kRatesUnreachable},
      {"status 500", {500, kGoodReply}, kRatesUnreachable},
      {"status 400", {400, "{}"}, kRatesUnreachable},
      {"not JSON", {200, "<html>busy</html>"}, kRatesUnreadable},
      {"trailing junk", {200, std::string(kGoodReply) + "}"}, kRatesUnreadable},
      {"a rate that is text", {200, R"({"base":"EUR","date":"d","rates":{"USD":"1.08"}})"}, kRatesUnreadable},
      {"a repeated code", {200, R"({"base":"EUR","date":"d","rates":{"USD":1.08,"USD":1.1}})"}, kRatesUnreadable},
      {"a rate out of range", {200, R"({"base":"EUR","date":"d","rates":{"USD":1e400}})"}, kRatesUnreadable},
      {"no date", {200, R"({"base":"EUR","rates":{"USD":1.08}})"}, kRatesUnreadable},
      {"a body over 10 MiB", {200, over_cap}, kRatesUnreadable},
      {"base USD", {200, R"({"base":"USD","date":"d","rates":{"EUR":0.92}})"}, kRatesOtherBase},
      {"base eur", {200, R"({"base":"eur","date":"d","rates":{"USD":1.08}})"}, kRatesOtherBase},
      {"nothing kept", {200, R"({"base":"EUR","date":"d","rates":{"usd":1,"XAUX":2,"JPY":0,"GBP":-1,"US":1}})"}, kRatesNone},
      {"empty rates", {200, R"({"base":"EUR","date":"d","rates":{}})"}, kRatesNone},
  };
  for (const Case& c : cases) {
    http.answer(kLatest, c.answer);
    Result<Rates> rates = load();
    ASSERT_FALSE(rates) << c.name;
    EXPECT_EQ(rates.error().message, c.sentence) << c.name;
    // A failed fetch must leave no file. One left here would also serve as the fallback for the
    // next case and hide its sentence.
    EXPECT_FALSE(std::filesystem::exists(file())) << c.name;
  }
  // An error from making the client reaches the user in its own words, while a failed transfer is
  // replaced by kRatesUnreachable.
  http.fail_to_make("TLS is unavailable: no CA bundle");
  Result<Rates> rates = load();
  ASSERT_FALSE(rates);
  EXPECT_EQ(rates.error().message, "TLS is unavailable: no CA bundle");
}

TEST_F(RatesFixture, TheServiceMapIsFilteredAndTheDateCut) {
  struct Case {
    std::string date_sent;
    std::string date_kept;
  };
  // The cut counts ten characters, not ten bytes. In the last row the two-byte é is the tenth
  // character, so it is kept whole and xyz goes; cutting at ten bytes would split it.
  const Case cases[] = {
      {"2025-03-07T16:00:00Z", "2025-03-07"},
      {"2025", "2025"},
      {"", ""},
      // Ten characters of three bytes each, then more.
      {"２０２５年０３月０７日１６時", "２０２５年０３月０７"},
      {"2025-03-0\xc3\xa9xyz", "2025-03-0\xc3\xa9"},
  };
  for (const Case& c : cases) {
    // The file stored by the case before is dated kNow and would count as fresh, so this case's
    // answer would never be requested.
    std::filesystem::remove(file());
    http.answer(kLatest, {200, R"({"base":"EUR","date":")" + c.date_sent +
                                   R"(","rates":{"USD":1.08,"usd":2,"XAUX":3,"JPY":0,"GBP":-1,"CHF":0.94,"EUR":7}})"});
    Result<Rates> rates = load();
    ASSERT_TRUE(rates) << rates.error().message;
    EXPECT_EQ(rates->date, c.date_kept);
    // CHF and USD pass the filter. The 7 sent for EUR gives way to 1.0, since the base is worth
    // one of itself.
    EXPECT_EQ(*rates, (Rates{c.date_kept, {{"CHF", 0.94}, {"EUR", 1.0}, {"USD", 1.08}}, kNow}));
    // What was stored reads back equal to what was returned, fetched_at included, so a later load
    // from the file gives the same rates.
    EXPECT_EQ(read_rates_json(read_test_file(file())), *rates);
  }
}

TEST_F(RatesFixture, AnUnreadableCacheIsNoCacheAndAFailedWriteIsIgnored) {
  http.answer(kLatest, {200, kGoodReply});
  // Text cut short, a date of the wrong type, and bytes that are not UTF-8. Each overwrites the
  // good file that the fetch before it stored.
  for (const char* damaged : {R"({"date":"2025-03-01","rates":{"EUR":1.0},"fetch)", R"({"date":1,"rates":{},"fetched_at":1})", "\xff\xfe"}) {
    write_test_file(file(), damaged);
    Result<Rates> rates = load();
    ASSERT_TRUE(rates) << damaged;
    EXPECT_EQ(rates->date, "2025-03-07") << damaged;
  }
  // One request for each damaged file, so none of them passed as a fresh cache.
  EXPECT_EQ(http.requests().size(), 3u);

  // A folder where the file should be: nothing is read, nothing written, and
  // the fetched rates still come back.
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());
  Result<Rates> rates = load();
  ASSERT_TRUE(rates);
  EXPECT_EQ(rates->date, "2025-03-07");
  EXPECT_TRUE(std::filesystem::is_directory(file()));

  // The folder still stands in the file's place, so there is no older copy to fall back on and the
  // failure comes through.
  http.answer(kLatest, {0, "", "Could not connect to server"});
  rates = load();
  ASSERT_FALSE(rates);
  EXPECT_EQ(rates.error().message, kRatesUnreachable);
}

TEST_F(RatesFixture, CallsAtTheSameTimeLeaveAWholeFile) {
  // A long map, so that writes take long enough to meet.
  std::string map;
  // Makes the codes AAX to ZZX, three capitals each, so the filter keeps them all.
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; ++b) map += std::string(map.empty() ? "" : ",") + "\"" + a + b + "X\":1.5";
  }
  http.answer(kLatest, {200, R"({"base":"EUR","date":"2025-03-07","rates":{)" + map + "}}"});
  // Every call finds the file stale and fetches.
  write_cache(cached_at(kNow - 2 * kRatesFreshMs));
  std::atomic<std::uint64_t> clock{kNow};
  RatesSource ticking = source();
  // Each reading moves the shared clock on by 12 hours in one atomic step, so two threads never
  // get the same time, and a file dated by an earlier reading is stale at a later one.
  ticking.now = [&] { return clock += kRatesFreshMs; };
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      for (int round = 0; round < 20; ++round) EXPECT_TRUE(load_or_fetch_rates(folder.path(), ticking));
    });
  }
  // Readers meanwhile always find the file whole.
  std::atomic<int> torn{0};
  // The readers run until this is set, which happens after the last caller has joined, so they
  // overlap with all the writing.
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        std::string text = read_test_file(file());
        // The file exists before the readers start, so text that does not parse means a reader saw
        // a half-written or missing file.
        if (!read_rates_json(text)) ++torn;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn, 0);
  std::optional<Rates> stored = read_rates_json(read_test_file(file()));
  ASSERT_TRUE(stored);
  // 676 codes ending in X, none of them EUR, and the EUR that is added: 677.
  EXPECT_EQ(stored->rates.size(), 26u * 26u + 1u);
}

TEST(RatesServiceUrl, TheEnvironmentReplacesTheBuiltInAddress) {
  // Answers for kRatesUrlVariable and for no other name, so a lookup under a different name would
  // yield the built-in address and fail the last check.
  auto env = [](std::optional<std::string> value) {
    return [value](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == kRatesUrlVariable) return value;
      return std::nullopt;
    };
  };
  EXPECT_EQ(rates_service_url(env(std::nullopt)), "https://api.frankfurter.dev");
  EXPECT_EQ(rates_service_url(env("")), "https://api.frankfurter.dev");
  // Both slashes go. kRatesPath begins with one, so the joined address has exactly one between
  // host and path.
  EXPECT_EQ(rates_service_url(env("https://127.0.0.1:4443//")), "https://127.0.0.1:4443");
}

// The real client, trusting only the test authority.
class RatesOverHttps : public ::testing::Test {
 protected:
  Result<Rates> load(const test::TestHttpsServer& server) {
    HttpAgentOptions options;
    options.trusted_ca_file = server.ca_file();
    return load_or_fetch_rates(folder.path(), RatesSource{server.url(), http_agent_maker(options), [] { return kNow; }});
  }

  TempFolder folder;
};

TEST_F(RatesOverHttps, FetchesStoresAndRefusesWhatTheServiceGetsWrong) {
  test::TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/v1/latest", {200, kGoodReply});
  Result<Rates> rates = load(server);
  ASSERT_TRUE(rates) << rates.error().message;
  EXPECT_EQ(rates->rates.at("JPY"), 160.5);
  ASSERT_EQ(server.request_count(), 1u);
  // The route is set by path alone; the full target shows that the query with the base was sent
  // too.
  EXPECT_EQ(server.requests()[0].target, "/v1/latest?base=EUR");
  EXPECT_EQ(read_rates_json(read_test_file(folder / "rates.json")), *rates);

  // Otherwise the file just stored, dated kNow, would be fresh and the 500 would never be seen.
  std::filesystem::remove(folder / "rates.json");
  server.route("/v1/latest", {500, kGoodReply});
  rates = load(server);
  ASSERT_FALSE(rates);
  EXPECT_EQ(rates.error().message, kRatesUnreachable);
}

TEST_F(RatesOverHttps, ABodyOverTheCapIsUnreadable) {
  test::TestHttpsServer server([&](const test::TestRequest&, test::TestResponse& response) {
    // An endless body: the reading must stop at the cap by itself.
    if (!response.send_head(200, {{"Content-Type", "application/json"}}, std::nullopt)) return;
    const std::string piece(64 * 1024, ' ');
    // Goes on until sending fails, so the test can end only when the client drops the connection.
    while (response.send_body(piece)) {
    }
  });
  ASSERT_TRUE(server.running()) << server.error();
  Result<Rates> rates = load(server);
  ASSERT_FALSE(rates);
  EXPECT_EQ(rates.error().message, kRatesUnreadable);
}

TEST_F(RatesOverHttps, ACertificateForAnotherHostIsRefused) {
  // The certificate names rates.example while load() connects to the address in server.url(). The
  // authority is still trusted, so the name is what must fail.
  test::TestHttpsServer server(test::TestServerOptions{true, {"rates.example"}});
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/v1/latest", {200, kGoodReply});
  Result<Rates> rates = load(server);
  ASSERT_FALSE(rates);
  // A refused certificate is reported like any other failure to connect.
  EXPECT_EQ(rates.error().message, kRatesUnreachable);
}

} // namespace
} // namespace pivra
