/*
 * Tests the request check in two ways: over loopback sockets against a running API, where status,
 * body and headers show which refusal won, and by direct calls with hand-made header values. Each
 * socket test starts its own RunningApi and reads the port and token from it before building
 * requests. The direct calls use port 47800 and the token "t" and need no server.
 */
#include "app/api/authorize.h"

#include <gtest/gtest.h>

#include "app/api/api_test_support.h"

namespace pivra {
namespace {

using test::RunningApi;
using test::TestConnection;

const std::string kBadHost = R"({"error":"invalid Host header"})";
const std::string kBrowser = R"({"error":"browser requests are not allowed"})";

std::string upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every case is a whole request head written by hand; the check must decide
// in the order Host, Origin, token, before any route.
TEST(RequestCheck, AuthorizationTableOverSockets) {
  RunningApi api;
  const std::string port = std::to_string(api.port());
  const std::string token = api.token();
  // Header lines carry their own "\r\n", so a case is built by joining them in any order; the
  // order matters where a name appears twice.
  const std::string good_host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string good_auth = "Authorization: Bearer " + token + "\r\n";
  // The refusal names the api.json that holds the token.
  const std::string kBadToken =
      "{\"error\":\"missing or invalid token (see " + (api.dir.path() / "api.json").string() + ")\"}";
  struct Case {
    std::string name;
    std::string head;  // request line and headers, without the final empty line
    int status;
    std::string body;
  };
  const std::string get = "GET /v1/health HTTP/1.1\r\n";
  const std::string health = R"({"ok":true,"version":"0.5.2"})";
  // Several cases carry two faults to fix which one is reported: a wrong Host with an Origin gives
  // the Host text, an Origin without a token gives the browser text, and an unknown path or
  // unsupported method without a token gives 401 instead of 404 or 405. The cases with a repeated
  // header show that the first of its name counts. "token in other case" works only while the
  // token holds at least one lower-case letter, since otherwise upper() leaves it unchanged and
  // the answer is 200.
  const std::vector<Case> cases = {
      {"right host and token", get + good_host + good_auth, 200, health},
      {"localhost with port", get + "Host: localhost:" + port + "\r\n" + good_auth, 200, health},
      {"host without port", get + "Host: localhost\r\n" + good_auth, 403, kBadHost},
      {"address without port", get + "Host: 127.0.0.1\r\n" + good_auth, 403, kBadHost},
      {"upper-case name", get + "Host: LOCALHOST:" + port + "\r\n" + good_auth, 403, kBadHost},
      {"IPv6 loopback", get + "Host: [::1]:" + port + "\r\n" + good_auth, 403, kBadHost},
      {"other port", get + "Host: 127.0.0.1:8080\r\n" + good_auth, 403, kBadHost},
      {"leading zero in port", get + "Host: 127.0.0.1:0" + port + "\r\n" + good_auth, 403, kBadHost},
      {"foreign name", get + "Host: example.com:" + port + "\r\n" + good_auth, 403, kBadHost},
      {"no host at all", "GET /v1/health HTTP/1.0\r\n" + good_auth, 403, kBadHost},
      {"first host decides", get + "Host: evil:1\r\n" + good_host + good_auth, 403, kBadHost},
      {"wrong host beats origin", get + "Host: evil:1\r\nOrigin: http://x\r\n" + good_auth, 403,
       kBadHost},
      {"origin with token", get + good_host + "Origin: http://127.0.0.1\r\n" + good_auth, 403,
       kBrowser},
      {"empty origin", get + good_host + "Origin:\r\n" + good_auth, 403, kBrowser},
      {"origin null", get + good_host + "Origin: null\r\n" + good_auth, 403, kBrowser},
      {"origin beats missing token", get + good_host + "Origin: x\r\n", 403, kBrowser},
      {"no token", get + good_host, 401, kBadToken},
      {"token with blanks after", get + good_host + "Authorization: Bearer " + token + "  \r\n",
       200, health},
      {"token with blanks before",
       get + good_host + "Authorization: Bearer  \t" + token + "\r\n", 200, health},
      {"lower-case scheme", get + good_host + "Authorization: bearer " + token + "\r\n", 401,
       kBadToken},
      {"tab after scheme", get + good_host + "Authorization: Bearer\t" + token + "\r\n", 401,
       kBadToken},
      {"no scheme", get + good_host + "Authorization: " + token + "\r\n", 401, kBadToken},
      {"other scheme", get + good_host + "Authorization: Basic " + token + "\r\n", 401, kBadToken},
      {"token in other case", get + good_host + "Authorization: Bearer " + upper(token) + "\r\n",
       401, kBadToken},
      {"token one short",
       get + good_host + "Authorization: Bearer " + token.substr(1) + "\r\n", 401, kBadToken},
      {"first authorization decides",
       get + good_host + "Authorization: Bearer x\r\n" + good_auth, 401, kBadToken},
      {"second authorization ignored",
       get + good_host + good_auth + "Authorization: Bearer x\r\n", 200, health},
      {"unknown path without token", "GET /v1/nothing HTTP/1.1\r\n" + good_host, 401, kBadToken},
      {"unknown path with token", "GET /v1/nothing HTTP/1.1\r\n" + good_host + good_auth, 404,
       ""},
      {"other method without token", "PUT /v1/activities HTTP/1.1\r\n" + good_host, 401,
       kBadToken},
      {"events without token", "GET /v1/events HTTP/1.1\r\n" + good_host, 401, kBadToken},
  };
  for (const auto& c : cases) {
    // The added "\r\n" is the empty line that ends the head. Each case goes out on a fresh
    // connection, so an earlier refusal cannot affect it.
    auto answer = api.send(c.head + "\r\n");
    // Stops the test when no answer came, because the lines below dereference it; the case name
    // tells which row failed.
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, c.status) << c.name;
    EXPECT_EQ(answer->body, c.body) << c.name;
    // The 404 row expects an empty body, so no content type is asked of it.
    if (!c.body.empty()) {
      EXPECT_EQ(answer->header("content-type"), "application/json") << c.name;
    }
  }
}

TEST(RequestCheck, MethodAndHeadAnswers) {
  RunningApi api;
  // This request has a right Host and token, so it passes the check and the refusal comes from the
  // routing: 405 instead of 401. The Allow value is compared as one string, so the order of its
  // methods counts as well.
  auto refused = api.send(api.request("PUT", "/v1/activities"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 405);
  EXPECT_EQ(refused->header("allow"), "GET,HEAD,POST");
  EXPECT_EQ(refused->body, "");

  // HEAD: the GET route's status and headers, no body; the connection goes on.
  TestConnection connection(api.port());
  auto head = connection.exchange(api.request("HEAD", "/v1/health"), std::chrono::seconds(10),
                                  /*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->header("content-type"), "application/json");
  // 29 is the byte length of the health JSON that the GET below returns; a HEAD announces that
  // length although no body follows.
  EXPECT_EQ(head->header("content-length"), "29");
  // Reusing the connection shows that the HEAD left no stray body bytes behind, as they would be
  // read as the start of this answer.
  auto next = connection.exchange(api.request("GET", "/v1/health"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, R"({"ok":true,"version":"0.5.2"})");

  // A body on a route that takes none is not read: the answer comes, then
  // the connection ends.
  TestConnection with_body(api.port());
  // The helper adds "Content-Length: 2" for the body "{}". Left unread on a kept connection, those
  // two bytes would be taken for the start of the next request, hence the expected close.
  auto answered = with_body.exchange(api.request("GET", "/v1/health", {}, std::string_view("{}")));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
  EXPECT_EQ(answered->header("connection"), "close");
  EXPECT_TRUE(with_body.wait_for_close(std::chrono::seconds(10)));
}

TEST(RequestCheck, HeaderBytesOutsideVisibleAsciiAreRefused) {
  // The bad values are good ones with a single byte appended: 0x7f, the first above the accepted
  // range, and further down 0x80, the first with the high bit set. The same kind of fault gives
  // 403 in Host but 401 in Authorization.
  const AuthHeaders bad_host{std::string_view("127.0.0.1:47800\x7f"), false, "Bearer t"};
  EXPECT_EQ(authorize_api_request(47800, "t", bad_host)->status, 403u);
  const AuthHeaders bad_token{std::string_view("127.0.0.1:47800"), false,
                              std::string_view("Bearer t\x80")};
  EXPECT_EQ(authorize_api_request(47800, "t", bad_token)->status, 401u);
  // The counterpart without the extra byte, which also covers the localhost spelling; an empty
  // optional means the request may go on.
  const AuthHeaders good{std::string_view("localhost:47800"), false, std::string_view("Bearer t")};
  EXPECT_FALSE(authorize_api_request(47800, "t", good).has_value());
}

// Covers equal texts, a difference in the last byte only, and a shorter and an empty candidate,
// both of which fail on length before any byte is compared.
TEST(RequestCheck, TokenComparison) {
  EXPECT_TRUE(token_matches("abc", "abc"));
  EXPECT_FALSE(token_matches("abd", "abc"));
  EXPECT_FALSE(token_matches("ab", "abc"));
  EXPECT_FALSE(token_matches("", "abc"));
}

}  // namespace
}  // namespace pivra
