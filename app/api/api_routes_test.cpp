/*
 * Exercises route matching over built-in and added paths, then the target and segment helpers,
 * without a server or a handler call. The matching tests run tables or lists of cases and stream
 * the method or path into failure messages, so the failing case can be told. Their loops first
 * assert which alternative the variant holds, because std::get throws on the other one.
 */
#include "app/api/api_routes.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// Rows as a feature adds them; their handlers are not called here.
const ApiRouteRows kAddedRows = {
    {"/v1/focus", "GET", false, nullptr},
    {"/v1/focus", "POST", true, nullptr},
    {"/v1/focus", "DELETE", false, nullptr},
    {"/v1/usage", "GET", false, nullptr},
};

TEST(ApiRoutes, MatchesEveryRouteAndHeadForGet) {
  struct Case {
    const char* method;
    const char* path;
    ApiRoute route;
    bool head;
  };
  const Case cases[] = {
      {"GET", "/v1/health", ApiRoute::Health, false},
      {"HEAD", "/v1/health", ApiRoute::Health, true},
      {"GET", "/v1/activities", ApiRoute::ListActivities, false},
      {"POST", "/v1/activities", ApiRoute::CreateActivity, false},
      {"HEAD", "/v1/activities/a1", ApiRoute::GetActivity, true},
      {"PATCH", "/v1/activities/a1", ApiRoute::UpdateActivity, false},
      {"DELETE", "/v1/activities/a1", ApiRoute::DeleteActivity, false},
      {"GET", "/v1/events", ApiRoute::Events, false},
      {"POST", "/v1/focus", ApiRoute::Added, false},
      {"DELETE", "/v1/focus", ApiRoute::Added, false},
      {"HEAD", "/v1/usage", ApiRoute::Added, true},
  };
  for (const auto& c : cases) {
    auto matched = match_api_route(c.method, c.path, kAddedRows);
    ASSERT_TRUE(std::holds_alternative<RouteMatch>(matched)) << c.method << " " << c.path;
    const RouteMatch& match = std::get<RouteMatch>(matched);
    EXPECT_EQ(match.route, c.route) << c.method << " " << c.path;
    EXPECT_EQ(match.head, c.head) << c.method << " " << c.path;
    // Built-in routes leave row null, so the checks below apply to added ones.
    if (c.route != ApiRoute::Added) continue;
    ASSERT_TRUE(match.row) << c.method << " " << c.path;
    EXPECT_EQ(match.row->path, c.path);
    // A HEAD request lands on the GET row, so the row's method differs from the one sent.
    EXPECT_EQ(match.row->method, c.head ? "GET" : c.method);
  }
  // Leaving out the third argument means an empty row list, so the path is unknown and not merely
  // refused for its method.
  EXPECT_EQ(std::get<ApiResponse>(match_api_route("GET", "/v1/focus")).status, 404u) << "no rows added";
  EXPECT_EQ(std::get<RouteMatch>(match_api_route("GET", "/v1/activities/a%3Ab")).id_segment,
            "a%3Ab");
}

TEST(ApiRoutes, OtherMethodsGet405WithAllow) {
  struct Case {
    const char* method;
    const char* path;
    const char* allow;
  };
  // Methods are compared with case, so "get" is refused, yet with 405 because the path is known.
  // The PATCH case has its list built from three rows, with HEAD put in after GET.
  const Case cases[] = {
      {"POST", "/v1/health", "GET,HEAD"},
      {"PUT", "/v1/activities", "GET,HEAD,POST"},
      {"POST", "/v1/activities/x", "GET,HEAD,PATCH,DELETE"},
      {"DELETE", "/v1/events", "GET,HEAD"},
      {"PATCH", "/v1/focus", "GET,HEAD,POST,DELETE"},
      {"get", "/v1/usage", "GET,HEAD"},
  };
  for (const auto& c : cases) {
    auto matched = match_api_route(c.method, c.path, kAddedRows);
    ASSERT_TRUE(std::holds_alternative<ApiResponse>(matched)) << c.method << " " << c.path;
    const auto& answer = std::get<ApiResponse>(matched);
    EXPECT_EQ(answer.status, 405u);
    EXPECT_EQ(answer.allow, c.allow);
    EXPECT_EQ(answer.body, "");
  }
}

TEST(ApiRoutes, PathsMatchExactly) {
  // "/v1/%68ealth" would decode to the health path; it gets 404 because paths are compared
  // undecoded.
  for (const char* path : {"/v1/health/", "/v1/healthz", "/v1", "/", "/v1/activities/",
                           "/v1/activities/a/b", "/V1/health", "/v1//health", "/v2/health",
                           "/v1/%68ealth", "/v1/focus/", "/v1/usagex", ""}) {
    auto matched = match_api_route("GET", path, kAddedRows);
    ASSERT_TRUE(std::holds_alternative<ApiResponse>(matched)) << path;
    EXPECT_EQ(std::get<ApiResponse>(matched).status, 404u) << path;
    EXPECT_TRUE(std::get<ApiResponse>(matched).allow.empty()) << path;
  }
}

TEST(ApiRoutes, TargetSplitsAtTheFirstQuestionMark) {
  EXPECT_EQ(target_path("/v1/usage?days=3?x"), "/v1/usage");
  // The second mark is ordinary text by then and stays in the query.
  EXPECT_EQ(target_query("/v1/usage?days=3?x"), "days=3?x");
  EXPECT_EQ(target_query("/v1/usage"), "");
}

TEST(ApiRoutes, DecodesPathSegments) {
  EXPECT_EQ(decode_path_segment("a%3Ab"), "a:b");
  EXPECT_EQ(decode_path_segment("a%3ab%2F"), "a:b/");
  EXPECT_EQ(decode_path_segment("%E2%9C%93"), "\xE2\x9C\x93");
  EXPECT_EQ(decode_path_segment("100%"), "100%");
  EXPECT_EQ(decode_path_segment("%zz%4"), "%zz%4");
  // A plus means a space in form data but not in a path, so it is kept.
  EXPECT_EQ(decode_path_segment("a+b"), "a+b");
  // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character whose second byte is absent
  // here, so both give nothing.
  EXPECT_EQ(decode_path_segment("%FF"), std::nullopt);
  EXPECT_EQ(decode_path_segment("%C3"), std::nullopt);
}

}  // namespace
}  // namespace pivra
