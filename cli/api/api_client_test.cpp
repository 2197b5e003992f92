/*
 * Tests the parts of the client that need no network: finding the endpoint, building a request,
 * reading error replies, escaping ids and splitting addresses. The connection tests take their
 * environment from a map and their api.json from a temporary folder, so the settings of the
 * machine do not change the outcome. The other tests pass fixed values to one function and compare
 * what comes back.
 */
#include "cli/api/api_client.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "cli/api/test_printers.h"

#include "cli/api/base_url.h"

namespace pivra::cli {

namespace {

namespace fs = std::filesystem;

// The map is captured by copy, because the lookup is used after this call has returned.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class ApiConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("pivra-cli-connect-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream is closed at the end of the statement, so the text is written out before
  // api_connect reads it.
  void write_info(const std::string& text) { std::ofstream(dir_ / "api.json", std::ios::binary) << text; }
  std::string info_path() const { return (dir_ / "api.json").string(); }
  fs::path dir_;
};

TEST_F(ApiConnect, EnvironmentWinsOnlyWhenBothAreSet) {
  // The token differs from the "t" of the environment, so each case shows which source was used;
  // "extra" must be skipped as an unknown key.
  write_info(R"({"port":47801,"token":"file-token","pid":1,"version":"0.5.2","extra":true})");
  const std::string dir = dir_.string();
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string base_url;
    std::string token;
  } cases[] = {
      {"both set, trailing slashes removed", {{"PIVRA_URL", "http://127.0.0.1:5000///"}, {"PIVRA_TOKEN", "t"}},
       "http://127.0.0.1:5000", "t"},
      {"only the URL: the file", {{"PIVRA_URL", "http://127.0.0.1:5000"}, {"PIVRA_DATA_DIR", dir}},
       "http://127.0.0.1:47801", "file-token"},
      {"URL not Unicode: the file", {{"PIVRA_URL", "http://\xff"}, {"PIVRA_TOKEN", "t"}, {"PIVRA_DATA_DIR", dir}},
       "http://127.0.0.1:47801", "file-token"},
      {"APPDATA/Pivra", {{"APPDATA", dir_.parent_path().string()}, {"PIVRA_DATA_DIR", dir}}, "http://127.0.0.1:47801",
       "file-token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = api_connect(env_of(c.env));
    ASSERT_TRUE(client.ok()) << client.error().text();
    EXPECT_EQ(client->base_url, c.base_url);
    EXPECT_EQ(client->token, c.token);
    // The limits are the defaults of the struct, whichever source gave the address.
    EXPECT_EQ(client->agent.connect_limit, std::chrono::milliseconds(2000));
    EXPECT_EQ(client->agent.read_limit, std::chrono::milliseconds(10000));
  }
}

TEST_F(ApiConnect, FailuresAndTheirKinds) {
  const std::string dir = dir_.string();
  // With no variable set there is no folder, so this fails before a file is looked for.
  EXPECT_EQ(api_connect(env_of({})).error(), RequestError::not_running("no app data folder"));
  // SetUp made the folder but no file. The path in the message shows that PIVRA_DATA_DIR was
  // chosen over APPDATA.
  EXPECT_EQ(api_connect(env_of({{"PIVRA_DATA_DIR", dir}, {"APPDATA", "/elsewhere"}})).error(),
            RequestError::not_running(info_path() + " not found"));

  // The text is 30 characters long and the missing key is noticed at the closing brace, hence
  // column 30.
  write_info(R"({"port":1,"token":"t","pid":2})");
  EXPECT_EQ(api_connect(env_of({{"PIVRA_DATA_DIR", dir}})).error(),
            RequestError::other(info_path() + " is invalid: missing field `version` at line 1 column 30"));
  // Neither byte can occur in UTF-8, so the check before the JSON reader has to catch them.
  write_info("\xff\xfe");
  EXPECT_EQ(api_connect(env_of({{"PIVRA_DATA_DIR", dir}})).error(),
            RequestError::other(info_path() + " is invalid: stream did not contain valid UTF-8"));
}

TEST(ApiRequest, UrlAndAuthorization) {
  const ApiClient client{"http://127.0.0.1:5000", "abc"};
  const HttpRequest request = api_request(client, "GET", "/v1/usage?days=7");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, "http://127.0.0.1:5000/v1/usage?days=7");
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0], (std::pair<std::string, std::string>{"Authorization", "Bearer abc"}));
  // Unset, which is not the same as an empty body.
  EXPECT_EQ(request.body, std::nullopt);
}

TEST(ApiCheckReply, ErrorBodies) {
  // The third case shows that a null field counts as none and that "hint" is skipped. The last
  // three give no message to use: one is not JSON, one is empty, one lacks "error".
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string message;
  } cases[] = {
      {422, R"({"error":"must not be empty","field":"title"})", "title: must not be empty"},
      {404, R"({"error":"activity not found"})", "activity not found"},
      {404, R"({"error":"activity not found","field":null,"hint":1})", "activity not found"},
      {500, "Internal Server Error", "unknown error"},
      {400, "", "unknown error"},
      {401, R"({"field":"x"})", "unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(api_check_reply(HttpReply{c.status, c.body, std::nullopt}), RequestError::rejected(c.status, c.message));
  }
  // This body would read as an ApiError, but it is marked as broken off, so "x" must not appear.
  EXPECT_EQ(api_check_reply(HttpReply{422, R"({"error":"x"})", std::string("broke off")}),
            RequestError::rejected(422, "unknown error"));
  EXPECT_EQ(api_check_reply(TransportFailure{"connecting to 127.0.0.1:1 failed: Connection refused"}),
            RequestError::not_running("connecting to 127.0.0.1:1 failed: Connection refused"));
}

TEST(EncodePathSegment, KeepsIdCharactersEscapesTheRest) {
  EXPECT_EQ(encode_path_segment("agent:claude.s-1_x~"), "agent:claude.s-1_x~");
  // The percent sign is escaped as well; left alone it would look like the start of an escape.
  EXPECT_EQ(encode_path_segment("a b/c?d%"), "a%20b%2Fc%3Fd%25");
  EXPECT_EQ(encode_path_segment("\xc3\xa9"), "%C3%A9");
}

TEST(ParseHttpUrl, PlainHttpOnly) {
  auto target = parse_http_url("http://127.0.0.1:5000/v1/events");
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(*target, (HttpTarget{"127.0.0.1", 5000, "127.0.0.1:5000", "/v1/events"}));
  // With neither port nor path the result is port 80 and "/".
  EXPECT_EQ(*parse_http_url("http://localhost"), (HttpTarget{"localhost", 80, "localhost", "/"}));
  // The scheme matches in upper case, the brackets leave the host but stay in the authority, and
  // the fragment is dropped.
  EXPECT_EQ(*parse_http_url("HTTP://[::1]:8080/p?q=1#frag"), (HttpTarget{"::1", 8080, "[::1]:8080", "/p?q=1"}));
  EXPECT_EQ(parse_http_url("https://127.0.0.1:5000/v1/activities").error().message,
            "URL scheme 'https' is not supported, only plain http (https://127.0.0.1:5000/v1/activities)");
  // Four different reasons to fail: no scheme, an empty host, a port above 65535, and user
  // information.
  EXPECT_FALSE(parse_http_url("127.0.0.1:5000").ok());
  EXPECT_FALSE(parse_http_url("http://:5000/").ok());
  EXPECT_FALSE(parse_http_url("http://h:99999/").ok());
  EXPECT_FALSE(parse_http_url("http://u@h/").ok());
}

} // namespace
} // namespace pivra::cli
