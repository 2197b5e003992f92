// The outbound client against a real HTTPS server on the loopback interface
// whose certificate comes from a test authority only these clients trust.

#include "app/http/http_agent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/http/fake_http.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using test::TestHttpsServer;
using test::TestReply;
using test::TestRequest;
using test::TestResponse;

// 1048576 bytes, far above the bodies fetched with it, so the cap plays no part in those tests.
constexpr std::size_t kCap = 1 << 20;

// Replaces any CA file in `options` with the server's. ASSERT cannot be used in a function that
// returns a value, so a failure is recorded here and gives null, which callers must check.
std::unique_ptr<HttpClient> trusting_client(const TestHttpsServer& server, HttpAgentOptions options = {}) {
  options.trusted_ca_file = server.ca_file();
  Result<std::unique_ptr<HttpClient>> client = http_agent(options);
  EXPECT_TRUE(client) << client.error().message;
  return client ? std::move(*client) : nullptr;
}

TEST(HttpAgent, DefaultsAreTheDocumentedLimitsAndUserAgent) {
  HttpAgentOptions defaults;
  EXPECT_EQ(defaults.connect_limit, 10s);
  EXPECT_EQ(defaults.request_limit, 30s);
  EXPECT_FALSE(defaults.trusted_ca_file);
  EXPECT_EQ(kHttpMaxRedirects, 5);
  // The version is spelt out here and in the next test, so both have to change together with
  // kAppVersion.
  EXPECT_EQ(http_user_agent(), "Pivra/0.5.2");
}

TEST(HttpAgent, SendsItsUserAgentUnlessTheCallerSetsOne) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/hello", {200, "hi"});
  auto client = trusting_client(server);
  ASSERT_TRUE(client);

  // The route is "/hello", yet the request carries a query: the route has to match without it
  // while the recorded target keeps it.
  Result<HttpText, HttpError> plain = client->get_text({server.url("/hello?x=1")}, kCap);
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(*plain, (HttpText{200, "hi"}));
  Result<HttpText, HttpError> own = client->get_text({server.url("/hello"), {{"User-Agent", "lyrics/1"}, {"X-Key", "k"}}}, kCap);
  ASSERT_TRUE(own) << own.error().message;

  std::vector<TestRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/hello?x=1");
  EXPECT_EQ(seen[0].header("user-agent"), "Pivra/0.5.2");
  // A User-Agent in the request's header list takes the place of the one set through
  // CURLOPT_USERAGENT, so the server sees only the caller's.
  EXPECT_EQ(seen[1].header("user-agent"), "lyrics/1");
  EXPECT_EQ(seen[1].header("x-key"), "k");
}

TEST(HttpAgent, StatusesAndTheByteCap) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/ok", {200, "body"});
  server.route("/empty", {204, ""});
  server.route("/gone", {404, "missing"});
  server.route("/broken", {500, "oops"});
  server.route("/limited", {429, ""});
  // These two bodies sit on either side of the cap of 1000 passed below: 1000 bytes are accepted
  // whole, 1001 fail.
  server.route("/exact", {200, std::string(1000, 'a')});
  server.route("/over", {200, std::string(1001, 'a')});
  auto client = trusting_client(server);
  ASSERT_TRUE(client);

  // Each case fills exactly one of `text` and `error`; the loop chooses its branch by `text` and
  // then reads `error` unchecked.
  struct Case {
    std::string path;
    std::optional<HttpText> text;
    std::optional<HttpError> error;
  };
  const std::vector<Case> cases = {
      {"/ok", HttpText{200, "body"}, {}},
      {"/empty", HttpText{204, ""}, {}},
      {"/exact", HttpText{200, std::string(1000, 'a')}, {}},
      {"/over", {}, HttpError{"the reply is longer than 1000 bytes", {}}},
      {"/gone", {}, HttpError{"the server answered with HTTP status 404", 404}},
      {"/broken", {}, HttpError{"the server answered with HTTP status 500", 500}},
      {"/limited", {}, HttpError{"the server answered with HTTP status 429", 429}},
      {"/nothing-here", {}, HttpError{"the server answered with HTTP status 404", 404}},
  };
  // All cases share one client, so each success that follows a failure would also show a handle
  // left in a bad state, and "/nothing-here" shows that an unknown path gives 404.
  for (const Case& c : cases) {
    Result<HttpText, HttpError> got = client->get_text({server.url(c.path)}, 1000);
    if (c.text) {
      ASSERT_TRUE(got) << c.path << ": " << got.error().message;
      EXPECT_EQ(*got, *c.text) << c.path;
    } else {
      ASSERT_FALSE(got) << c.path;
      EXPECT_EQ(got.error(), *c.error) << c.path;
    }
  }
}

// "/hop/N" redirects to "/hop/N-1"; "/hop/0" answers.
void redirect_chain(const TestRequest& request, TestResponse& response) {
  const std::string prefix = "/hop/";
  if (request.path().rfind(prefix, 0) != 0) {
    response.send({404, ""});
    return;
  }
  int left = std::stoi(request.path().substr(prefix.size()));
  if (left == 0) {
    response.send({200, "arrived"});
    return;
  }
  // Odd steps answer 302 and even ones 301, so a chain covers both: "/hop/5" gives 302 to
  // "/hop/4", which gives 301 to "/hop/3".
  response.send({left % 2 ? 302 : 301, "", {{"Location", prefix + std::to_string(left - 1)}}});
}

TEST(HttpAgent, FollowsFiveRedirectsAndRefusesTheSixth) {
  TestHttpsServer server(redirect_chain);
  ASSERT_TRUE(server.running()) << server.error();
  auto client = trusting_client(server);
  ASSERT_TRUE(client);

  Result<HttpText, HttpError> five = client->get_text({server.url("/hop/5")}, kCap);
  ASSERT_TRUE(five) << five.error().message;
  EXPECT_EQ(five->body, "arrived");
  // Five redirects and the final answer make six requests.
  EXPECT_EQ(server.request_count(), 6u);

  Result<HttpText, HttpError> six = client->get_text({server.url("/hop/6")}, kCap);
  ASSERT_FALSE(six);
  // libcurl's own wording, passed on through the error buffer in get_stream.
  EXPECT_EQ(six.error().message, "Maximum (5) redirects followed");
  // Six more requests, "/hop/6" down to "/hop/1"; the answer of "/hop/1" is the sixth redirect, so
  // "/hop/0" is never asked for.
  EXPECT_EQ(server.request_count(), 12u) << "the sixth redirect is not followed";
}

TEST(HttpAgent, AddressesAndRedirectsOutsideTheAllowedSchemesAreRefused) {
  TestHttpsServer plain_server(test::TestServerOptions{.tls = false});
  ASSERT_TRUE(plain_server.running()) << plain_server.error();
  plain_server.route("/plain", {200, "plain"});
  const std::string plain_url = plain_server.url("/plain");
  // The handler holds plain_url by reference, so that string has to be declared before the server
  // and outlive it.
  TestHttpsServer server([&](const TestRequest& request, TestResponse& response) {
    if (request.path() == "/to-http") response.send({302, "", {{"Location", plain_url}}});
    else if (request.path() == "/to-file") response.send({302, "", {{"Location", "file:///etc/passwd"}}});
    else response.send({200, "secure"});
  });
  ASSERT_TRUE(server.running()) << server.error();
  auto client = trusting_client(server);
  ASSERT_TRUE(client);

  struct Case {
    std::string url;
    HttpSchemes schemes;
    std::string outcome;  // the body, or the failure's text
  };
  // Covers three points of refusal: get_stream's check of the first address, libcurl's check of a
  // redirect target, and an address that cannot be parsed at all.
  const std::vector<Case> cases = {
      {server.url("/x"), HttpSchemes::https_only, "secure"},
      {plain_url, HttpSchemes::http_and_https, "plain"},
      {server.url("/to-http"), HttpSchemes::http_and_https, "plain"},
      {plain_url, HttpSchemes::https_only, "only https addresses are allowed, not " + plain_url},
      {server.url("/to-http"), HttpSchemes::https_only,
       "refused a redirect to " + plain_url + ": only https addresses are allowed"},
      {server.url("/to-file"), HttpSchemes::http_and_https,
       "refused a redirect to file:///etc/passwd: only http and https addresses are allowed"},
      {"file:///etc/passwd", HttpSchemes::http_and_https,
       "only http and https addresses are allowed, not file:///etc/passwd"},
      {"not an address", HttpSchemes::http_and_https, "invalid address not an address: Bad scheme"},
  };
  for (const Case& c : cases) {
    const std::size_t plain_before = plain_server.request_count();
    // The braces fill HttpRequest by position, with headers and time_limit left empty, so
    // `schemes` has to stay its fourth field.
    Result<HttpText, HttpError> got = client->get_text({c.url, {}, {}, c.schemes}, kCap);
    EXPECT_EQ(got ? got->body : got.error().message, c.outcome) << c.url;
    if (!got) {
      // The error text alone would not show whether the plain server had been contacted before the
      // refusal; its request count does.
      EXPECT_EQ(plain_server.request_count(), plain_before) << c.url << ": the refused server saw nothing";
    }
  }
}

TEST(HttpAgent, TrustsOnlyItsCaBundleAndChecksTheHostName) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/", {200, "hello"});
  // The certificate names another host while the client below trusts its authority, so the host
  // name is the only thing left to fail on.
  TestHttpsServer other_name(test::TestServerOptions{.certificate_names = {"updates.pivra.invalid"}});
  ASSERT_TRUE(other_name.running()) << other_name.error();

  // Uses the system's bundle, so this step needs a machine that has one; the test authority is not
  // in it.
  Result<std::unique_ptr<HttpClient>> system_trust = http_agent();
  ASSERT_TRUE(system_trust) << system_trust.error().message;
  Result<HttpText, HttpError> untrusted = (*system_trust)->get_text({server.url("/")}, kCap);
  ASSERT_FALSE(untrusted);
  // The full text depends on the TLS library, so just one word of it is looked for.
  EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;

  auto client = trusting_client(other_name);
  ASSERT_TRUE(client);
  Result<HttpText, HttpError> wrong_host = client->get_text({other_name.url("/")}, kCap);
  ASSERT_FALSE(wrong_host);
  EXPECT_NE(wrong_host.error().message.find("127.0.0.1"), std::string::npos) << wrong_host.error().message;
  // Both handshakes fail before any request is sent, so neither server records one.
  EXPECT_EQ(server.request_count() + other_name.request_count(), 0u);

  TempFolder folder;
  // The missing file fails to open. The folder does open, but open_error turns it down because it
  // is not a regular file.
  for (const std::filesystem::path& bundle : {folder / "missing.pem", folder.path()}) {
    Result<std::unique_ptr<HttpClient>> none = http_agent(HttpAgentOptions{bundle});
    ASSERT_FALSE(none) << bundle;
    EXPECT_EQ(none.error().message.rfind("TLS is unavailable: ", 0), 0u) << none.error().message;
  }
  EXPECT_EQ(http_agent(HttpAgentOptions{folder / "missing.pem"}).error().message,
            "TLS is unavailable: No such file or directory");
}

// A listening socket whose accept queue is full: the kernel drops further
// connection attempts, so a connect never completes.
class FullBacklog {
 public:
  FullBacklog() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one at bind; getsockname then reads it back for
    // url().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Linux still lets a connection through at a backlog of 0, so several attempts are made to
    // fill the queue. The sockets are non-blocking because a connect that never completes would
    // otherwise hang the constructor.
    for (int i = 0; i < 4; ++i) {
      int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      // Kept open until the destructor, since closing a socket gives up its pending attempt.
      fillers_.push_back(filler);
    }
  }
  ~FullBacklog() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

// libcurl words a time-out by the phase it struck in, such as "Connection timed out" or "Operation
// timed out", so the test looks for the common part.
bool is_time_out(const std::string& message) {
  return message.find("timed out") != std::string::npos || message.find("Timeout") != std::string::npos ||
         message.find("timeout") != std::string::npos;
}

TEST(HttpAgent, ConnectLimitEndsAConnectionThatIsNeverAccepted) {
  FullBacklog backlog;
  // Serves only as the source of a CA file that opens; the request itself goes to the backlog.
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  HttpAgentOptions options;
  options.connect_limit = 300ms;
  // Twice the 60 s bound checked below, so a connect limit that had no effect would fail the test.
  options.request_limit = 120s;
  auto client = trusting_client(server, options);
  ASSERT_TRUE(client);

  const auto started = std::chrono::steady_clock::now();
  Result<HttpText, HttpError> got = client->get_text({backlog.url()}, kCap);
  ASSERT_FALSE(got);
  EXPECT_TRUE(is_time_out(got.error().message)) << got.error().message;
  // Far below the request limit: the connect limit ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

// The three run side by side, each on its own client. The limits leave
// ample time for the handshake and the request even on a busy machine, so
// each one expires where it is meant to: waiting for the head, or between
// pieces of the body.
TEST(HttpAgent, WholeRequestLimitCoversTheHeadAndEveryBodyRead) {
  TestHttpsServer server([](const TestRequest& request, TestResponse& response) {
    if (request.path() == "/drip") {
      // One byte every 20 ms would need 20000 s for the announced million, so within the test only
      // the time limit can end this body.
      if (!response.send_head(200, {}, 1000000)) return;
      while (response.send_body("x") && response.wait(20ms)) {
      }
      return;
    }
    // "/stall" and "/own" both come here, so their clients wait for a head until the limit
    // expires.
    response.hold();
  });
  ASSERT_TRUE(server.running()) << server.error();

  struct Outcome {
    std::optional<HttpError> error;
    std::size_t body_bytes = 0;
    std::chrono::steady_clock::duration took{};
  };
  // Takes both arguments by value because it runs on other threads. Without a client the outcome
  // carries no error, which the ASSERT on `error` below reports.
  auto run = [&](HttpAgentOptions options, HttpRequest request) {
    auto client = trusting_client(server, options);
    Outcome outcome;
    if (!client) return outcome;
    const auto started = std::chrono::steady_clock::now();
    Result<int, HttpError> got = client->get_stream(request, [&](std::string_view piece) {
      outcome.body_bytes += piece.size();
      return true;
    });
    outcome.took = std::chrono::steady_clock::now() - started;
    if (!got) outcome.error = got.error();
    return outcome;
  };
  HttpAgentOptions four_seconds;
  four_seconds.request_limit = 4s;
  auto stalled = std::async(std::launch::async, run, four_seconds, HttpRequest{server.url("/stall")});
  auto dripping = std::async(std::launch::async, run, four_seconds, HttpRequest{server.url("/drip")});
  // The client keeps its default of 30 s and the request brings its own 4 s, so ending before 25 s
  // shows that the request's limit was used.
  auto own_limit = std::async(std::launch::async, run, HttpAgentOptions{}, HttpRequest{server.url("/own"), {}, 4s});

  // The order matters: the checks below read index 0 as the stalled request and 1 as the dripping
  // one.
  const Outcome outcomes[] = {stalled.get(), dripping.get(), own_limit.get()};
  for (const Outcome& done : outcomes) {
    ASSERT_TRUE(done.error);
    EXPECT_TRUE(is_time_out(done.error->message)) << done.error->message;
    // Far below the default 30 s: the request's own limit replaced it.
    EXPECT_LT(done.took, 25s);
  }
  EXPECT_EQ(outcomes[0].body_bytes, 0u);
  EXPECT_GT(outcomes[1].body_bytes, 0u) << "the limit expired between pieces of the body";
  EXPECT_LT(outcomes[1].body_bytes, 1000000u);
  EXPECT_EQ(server.request_count(), 3u);
}

TEST(HttpAgent, StreamsTheBodyInPiecesUntilTheSinkStops) {
  // 307207 bytes, so at least five pieces are needed at 65536 each, and the last cannot be a full
  // one.
  std::string big(300 * 1024 + 7, '\0');
  // 65536 is no multiple of 26, so a lost or swapped piece would shift the letters and fail the
  // comparison with `big`.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/big", {200, big});
  auto client = trusting_client(server);
  ASSERT_TRUE(client);

  std::string received;
  std::size_t largest = 0;
  Result<int, HttpError> whole = client->get_stream({server.url("/big")}, [&](std::string_view piece) {
    largest = std::max(largest, piece.size());
    received.append(piece);
    return true;
  });
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(*whole, 200);
  EXPECT_EQ(received, big);
  EXPECT_LE(largest, kHttpPieceBytes);

  std::size_t pieces = 0;
  Result<int, HttpError> stopped = client->get_stream({server.url("/big")}, [&](std::string_view) {
    // The first piece gives 1 < 2 and goes on, the second gives false. A final count of 2 shows
    // that the sink is not called again after it stops.
    return ++pieces < 2;
  });
  ASSERT_TRUE(stopped) << "a sink that stops ends the request without error";
  EXPECT_EQ(pieces, 2u);

  // No route is set for this path, so the server answers 404, and the sink fails the test if it is
  // called at all.
  Result<int, HttpError> missing = client->get_stream({server.url("/missing")}, [&](std::string_view) {
    ADD_FAILURE() << "no body of an error status reaches the sink";
    return true;
  });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().status, 404);
}

TEST(FakeHttp, AnswersFromItsScriptAsTheRealClientWould) {
  FakeHttp fake;
  fake.answer("https://x.test/a", {200, std::string(100, 'a')});
  fake.answer("https://x.test/missing", {404, "no"});
  // Status 0 with a text scripts a transport failure: no answer arrived, and the text becomes the
  // error's message.
  fake.answer("https://x.test/down", {0, {}, "Could not resolve host: x.test"});
  Result<std::unique_ptr<HttpClient>> client = fake.maker()();
  ASSERT_TRUE(client);

  EXPECT_EQ((*client)->get_text({"https://x.test/a"}, 100)->body.size(), 100u);
  // One byte under the body's 100, the same boundary the real client is held to above.
  EXPECT_EQ((*client)->get_text({"https://x.test/a"}, 99).error(), http_reply_too_long(99));
  EXPECT_EQ((*client)->get_text({"https://x.test/missing"}, 100).error(), http_status_error(404));
  EXPECT_EQ((*client)->get_text({"https://x.test/down"}, 100).error().message, "Could not resolve host: x.test");
  EXPECT_FALSE((*client)->get_text({"https://x.test/unscripted"}, 100));
  // The failed requests count too: two for "/a", then "/missing", "/down" and "/unscripted".
  EXPECT_EQ(fake.requests().size(), 5u);

  fake.fail_to_make("TLS is unavailable: No such file or directory");
  // The failure comes from calling the maker, before there is a client, just as when http_agent
  // cannot open its bundle.
  EXPECT_EQ(fake.maker()().error().message, "TLS is unavailable: No such file or directory");
}

} // namespace
} // namespace pivra
