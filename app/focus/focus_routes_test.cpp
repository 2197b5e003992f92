// The focus and usage routes over real sockets, on a focus coach with its
// own data folder and clock.

#include "app/focus/focus_routes.h"

#include <gtest/gtest.h>

#include "app/api/api_test_support.h"
#include "app/focus/focus_test_support.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

using test::kMinute;

// The order of the members matters: `api` is built from world.coach and world.store, so `world`
// must be declared before it. Destruction runs the other way round, and the API goes before the
// world it serves.
struct FocusApi {
  test::FocusWorld world;
  test::RunningApi api{ApiStartOptions{}, focus_api_routes(world.coach), world.store};

  test::HttpAnswer send(const std::string& text) {
    auto answer = api.send(text);
    // A missing answer becomes an empty one, leaving the expectations on status and body to report
    // it.
    return answer ? *answer : test::HttpAnswer{};
  }
  test::HttpAnswer start(std::string_view body) { return send(api.json_request("POST", "/v1/focus", body)); }
  // The query brings its own "?", so an empty string asks for the plain path.
  test::HttpAnswer usage(std::string_view query) { return send(api.request("GET", "/v1/usage" + std::string(query))); }
};

TEST(FocusRoutes, StartShowAndStop) {
  FocusApi f;
  const auto idle = f.send(f.api.request("GET", "/v1/focus"));
  EXPECT_EQ(idle.status, 200);
  EXPECT_EQ(idle.header("content-type"), "application/json");
  EXPECT_EQ(idle.body, R"({"session":null,"focused_today_ms":0,"sessions_today":0})");

  struct Case {
    const char* body;
    const char* kind;
    std::uint64_t minutes;
    const char* label;
  };
  // Null means the same as a missing field. In the raw string, \t is a JSON escape that decodes to
  // a tab; the label loses its outer spaces and the tab is dropped rather than turned into a
  // space, giving "Deepwork".
  const Case cases[] = {
      {"{}", "focus", 25, "Focus"},
      {R"({"kind":"break"})", "break", 5, "Break"},
      {R"({"kind":"break","minutes":90})", "break", 90, "Break"},
      {R"({"minutes":240,"label":"  Deep\twork "})", "focus", 240, "Deepwork"},
      {R"({"minutes":null,"label":null,"kind":null})", "focus", 25, "Focus"},
  };
  // The cases share one coach and nothing is stopped in between, so this also checks that a start
  // replaces the session already running.
  for (const Case& c : cases) {
    const auto started = f.start(c.body);
    ASSERT_EQ(started.status, 200) << c.body << started.body;
    auto status = read_json(started.body, read_focus_status);
    ASSERT_TRUE(status && status->session) << started.body;
    EXPECT_EQ(name_of(status->session->kind), c.kind) << c.body;
    EXPECT_EQ(status->session->ends_at - status->session->started_at, c.minutes * kMinute) << c.body;
    EXPECT_EQ(status->session->label, c.label) << c.body;
    // Compared as whole text, so the answer to a start must match a later read of the status in
    // every field.
    EXPECT_EQ(started.body, focus_status_to_json(f.world.coach->read_focus_status())) << "the coach's own state";
  }

  f.world.advance(2 * kMinute);  // the last session is kept when it is stopped
  const auto stopped = f.send(f.api.request("DELETE", "/v1/focus"));
  EXPECT_EQ(stopped.status, 200);
  // Two minutes are 120000 ms. Five sessions were started but one is counted: the first four were
  // replaced before the clock had moved.
  EXPECT_EQ(stopped.body, R"({"session":null,"focused_today_ms":120000,"sessions_today":1})");
  const auto again = f.send(f.api.request("DELETE", "/v1/focus"));
  EXPECT_EQ(again.body, stopped.body) << "stopping nothing is no error";
}

TEST(FocusRoutes, RefusedStartsChangeNothing) {
  FocusApi f;
  ASSERT_EQ(f.start(R"({"label":"Running"})").status, 200);
  // Kept as text and compared again after all the refusals, so a change to the label or the times
  // of the running session would show.
  const std::string before = f.send(f.api.request("GET", "/v1/focus")).body;
  // The cases keep pointers into this string, so it must outlive them.
  const std::string kRange = R"({"error":"minutes must be between 1 and 240","field":"minutes"})";
  struct Case {
    std::string body;
    int status;
    const char* answer;  // whole body, or null when only the status counts
  };
  // The status tells where a start was refused. Text that is not one JSON value gives 400; valid
  // JSON that is no valid request gives 422, including unknown or repeated keys and "Focus" with a
  // capital. 4294967296 is one more than 32 bits can hold, so it fails while being read and not
  // with the range message.
  const Case cases[] = {
      {R"({"minutes":0})", 422, kRange.c_str()},
      {R"({"minutes":241})", 422, kRange.c_str()},
      {R"({"kind":"break","minutes":0})", 422, kRange.c_str()},
      {R"({"minutes":-1})", 422, nullptr},
      {R"({"minutes":2.5})", 422, nullptr},
      {R"({"minutes":4294967296})", 422, nullptr},
      {R"({"kind":"Focus"})", 422, nullptr},
      {R"({"colour":"red"})", 422, nullptr},
      {R"({"minutes":5,"minutes":6})", 422, nullptr},
      {"null", 422, nullptr},
      {"[]", 422, nullptr},
      {"{", 400, nullptr},
      {"{} {}", 400, nullptr},
  };
  for (const Case& c : cases) {
    const auto answer = f.start(c.body);
    EXPECT_EQ(answer.status, c.status) << c.body << " " << answer.body;
    if (c.answer) {
      EXPECT_EQ(answer.body, c.answer) << c.body;
    }
    EXPECT_EQ(answer.header("content-type"), "application/json") << c.body;
  }
  EXPECT_EQ(f.send(f.api.request("GET", "/v1/focus")).body, before);
  // The body would be acceptable, but its content type is not, and that alone gives 415.
  EXPECT_EQ(f.send(f.api.request("POST", "/v1/focus", "Content-Type: text/plain\r\n", "{}")).status, 415);
}

TEST(FocusRoutes, UsageQueries) {
  FocusApi f;
  f.world.coach->history().add_app_usage("Editor", 90'000);
  struct Case {
    const char* query;
    std::size_t days;  // 0: refused
  };
  // A plain + in a query stands for a space, so "+3" is refused, while %2B decodes to a real plus
  // sign and is read as 3. Names are decoded as well, so "d%61ys" is "days". Empty parts between &
  // signs are skipped and unknown names ignored. 4294967295 still fits 32 bits and is cut to 90
  // days; one more is refused.
  const Case cases[] = {
      {"", 7},          {"?days=0", 1},        {"?days=365", 90},  {"?days=%2B3", 3},   {"?days=3&days", 0},
      {"?days=+3", 0},  {"?days=-1", 0},       {"?days=abc", 0},   {"?days=", 0},       {"?days=2&days=3", 0},
      {"?foo=bar", 7},  {"?days=4294967296", 0}, {"?days=%ZZ", 0}, {"?days=%FF", 0},    {"?&&days=2&", 2},
      {"?d%61ys=4", 4}, {"?days", 0},          {"?days=4294967295", 90}, {"?days=1.5", 0}, {"?days=%", 0},
  };
  for (const Case& c : cases) {
    const auto answer = f.usage(c.query);
    if (c.days == 0) {
      EXPECT_EQ(answer.status, 400) << c.query;
      // A refused query answers in plain text, unlike a refused body, which answers in JSON.
      EXPECT_EQ(answer.header("content-type"), "text/plain; charset=utf-8") << c.query;
      EXPECT_EQ(answer.body.rfind("Failed to deserialize query string: ", 0), 0u) << answer.body;
      continue;
    }
    EXPECT_EQ(answer.status, 200) << c.query << answer.body;
    EXPECT_EQ(answer.header("content-type"), "application/json");
    auto days = read_json(answer.body, read_day_usage_list);
    ASSERT_TRUE(days) << answer.body;
    ASSERT_EQ(days->size(), c.days) << c.query;
    EXPECT_EQ(days->back().date, "2026-03-09") << "today last";
    EXPECT_EQ(days->back().apps.at("Editor"), 90'000u) << "time not yet saved counts";
  }
  // Yesterday has no records and is still listed with empty values, so the days come without gaps.
  EXPECT_EQ(f.usage("?days=2").body,
            R"([{"date":"2026-03-08","apps":{},"sessions":[]},{"date":"2026-03-09","apps":{"Editor":90000},"sessions":[]}])");
}

// Without a coach every route answers 503, but a body or a query that
// cannot be read is refused as such first.
TEST(FocusRoutes, WithoutTheCoachTheInputIsJudgedFirst) {
  test::RunningApi api{ApiStartOptions{}, focus_api_routes(nullptr)};
  const std::string kUnavailable = R"({"error":"the focus coach is not available"})";
  struct Case {
    std::string request;
    int status;
  };
  // `minutes` 0 gives 503 here because its range is the coach's to check, and there is no coach.
  // An unknown key is found while reading the body, so it still gives 422.
  const Case cases[] = {
      {api.request("GET", "/v1/focus"), 503},
      {api.request("DELETE", "/v1/focus"), 503},
      {api.request("GET", "/v1/usage?days=3"), 503},
      {api.json_request("POST", "/v1/focus", "{}"), 503},
      {api.json_request("POST", "/v1/focus", R"({"minutes":0})"), 503},
      {api.json_request("POST", "/v1/focus", R"({"extra":1})"), 422},
      {api.json_request("POST", "/v1/focus", "{"), 400},
      {api.request("POST", "/v1/focus", "Content-Type: text/plain\r\n", "{}"), 415},
      {api.request("GET", "/v1/usage?days=x"), 400},
      {api.request("GET", "/v1/usage?days=1&days=1"), 400},
  };
  for (const Case& c : cases) {
    auto answer = api.send(c.request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << c.request;
    // The other answers are compared by status alone.
    if (c.status == 503) {
      EXPECT_EQ(answer->body, kUnavailable);
    }
  }
}

} // namespace
} // namespace pivra
