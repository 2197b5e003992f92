// The client against the real API (pivra_test_host) over loopback sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/api/api_client.h"
#include "cli/api/base_url.h"
#include "cli/api/event_stream.h"
#include "cli/api/http_connection.h"
#include "cli/api/test_printers.h"
#include "cli/api/test_process.h"

namespace pivra::cli {
namespace {

using namespace std::chrono_literals;

// Goes through api_connect with a lookup that knows only the host's data folder, so the address
// and the token come from the api.json in it.
ApiClient client_of(const test::TestHost& host) {
  auto client = api_connect([&host](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "PIVRA_DATA_DIR") return host.data_dir();
    return std::nullopt;
  });
  EXPECT_TRUE(client.ok());
  return *client;
}

ActivityInput card(std::string id, std::vector<Action> actions = {}) {
  ActivityInput input;
  input.id = std::move(id);
  input.source = "cli";
  input.title = "Allow?";
  input.actions = std::move(actions);
  return input;
}

TEST(ApiHost, ActivityCallsRoundTrip) {
  // The host has to exist before client_of, which reads its folder.
  test::TestHost host;
  const ApiClient client = client_of(host);

  auto created = api_create_activity(client, card("build-1"));
  ASSERT_TRUE(created.ok()) << created.error().text();
  EXPECT_EQ(created->id, "build-1");
  EXPECT_EQ(created->source, "cli");

  ActivityPatch patch;
  patch.subtitle = std::optional<std::string>{"step 2"};
  patch.progress = std::optional<double>{0.5};
  auto updated = api_update_activity(client, "build-1", patch);
  ASSERT_TRUE(updated.ok()) << updated.error().text();
  EXPECT_EQ(updated->subtitle, "step 2");
  EXPECT_EQ(updated->progress, 0.5);

  EXPECT_TRUE(api_delete_activity(client, "build-1").ok());
  // The second deletion finds nothing left, and the 404 is reworded to name the id.
  EXPECT_EQ(api_delete_activity(client, "build-1").error(), RequestError::rejected(404, "activity 'build-1' not found"));
  // The space travels as "%20", yet the message shows the id as it was given.
  EXPECT_EQ(api_update_activity(client, "missing id", patch).error(), RequestError::rejected(404, "activity 'missing id' not found"));
}

TEST(ApiHost, RefusalsCarryStatusAndField) {
  test::TestHost host;
  const ApiClient client = client_of(host);
  ActivityInput empty_title = card("x");
  empty_title.title = "";
  EXPECT_EQ(api_create_activity(client, empty_title).error().status, 422);

  // Only the token of the copy is changed, so the request still reaches the host, and the 401 is
  // the host's own answer.
  ApiClient wrong = client;
  wrong.token = "nope";
  EXPECT_EQ(api_create_activity(wrong, card("y")).error(),
            RequestError::rejected(401, "missing or invalid token (see " + host.data_dir() + "/api.json)"));

  FocusStartRequest too_long;
  // One more than the highest value allowed. "minutes" stands twice in the message below, because
  // api_check_reply puts the field name before a text that already begins with it.
  too_long.minutes = 241;
  EXPECT_EQ(api_start_focus(client, too_long).error(),
            RequestError::rejected(422, "minutes: minutes must be between 1 and 240"));
}

TEST(ApiHost, UnreachableAndUnsupportedAreNotRunning) {
  std::string base;
  {
    // The host is destroyed at the end of this block, so the address that was kept leads to a port
    // where nothing listens.
    test::TestHost host;
    base = host.url();
  }
  const ApiClient gone{base, "t"};
  auto refused = api_create_activity(gone, card("x"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, RequestError::Kind::NotRunning);
  // Looks only for the system's reason, not for the whole sentence around it.
  EXPECT_NE(refused.error().detail.find("Connection refused"), std::string::npos) << refused.error().detail;

  // An https address ends as a transport failure, so it gets the same kind as a refused
  // connection.
  const ApiClient tls{"https://127.0.0.1:1", "t"};
  EXPECT_EQ(api_delete_activity(tls, "x").error().kind, RequestError::Kind::NotRunning);
}

TEST(HttpConnection, ConnectAndReadLimits) {
  test::SilentListener listener;
  const HttpTarget target{"127.0.0.1", listener.port(), "127.0.0.1:" + std::to_string(listener.port()), "/"};

  // Accepted by the system's queue but never answered: the read limit ends it.
  HttpSettings quick_read{std::chrono::milliseconds(2000), std::chrono::milliseconds(200)};
  auto connection = HttpConnection::open(target, quick_read);
  ASSERT_TRUE(connection.ok()) << connection.error().text;
  // HttpConnection is used directly here, so the request is put together by hand and carries no
  // token.
  const HttpRequest request{"GET", "http://" + target.authority + "/", {}, std::nullopt};
  auto head = connection->send_request_and_read_head(request, target);
  ASSERT_FALSE(head.ok());
  // The 200 in the text shows that the read limit ended the wait, not the 2000 ms for connecting.
  EXPECT_EQ(head.error().text, "no reply from " + target.authority + " within 200 ms");

  // With the queue full, a new connection is neither taken nor refused, so only the connect limit
  // can end the attempt early.
  listener.fill_queue();
  // A steady clock, so that a change of the system time cannot distort the measurement.
  const auto start = std::chrono::steady_clock::now();
  auto late = HttpConnection::open(target, kHookHttpSettings);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().text, "connecting to " + target.authority + " timed out after 300 ms");
  // A bound that only catches a missing limit: the system alone waits far longer (minutes).
  EXPECT_LT(took, 30s);
}

TEST(EventStream, PermissionWaitAgainstTheHost) {
  test::TestHost host;
  const ApiClient client = client_of(host);
  const std::vector<Action> buttons{Action{"allow", "Allow", std::nullopt, true}, Action{"deny", "Deny", std::nullopt, true}};

  // A press on the watched card.
  {
    // The stream is opened and its reader started before the cards exist, so that no press can
    // come before someone listens.
    auto stream = open_event_stream(client);
    ASSERT_TRUE(stream.ok()) << stream.error().text();
    OutcomeReceiver outcome = start_event_reader("ask-1", std::move(*stream), card_outcome);
    ASSERT_TRUE(api_create_activity(client, card("other", buttons)).ok());
    ASSERT_TRUE(api_create_activity(client, card("ask-1", buttons)).ok());
    // The other card is pressed first and with another button: a reader that ignored the id would
    // return "allow" instead of "deny".
    EXPECT_EQ(host.command("press other allow"), "ok");
    EXPECT_EQ(host.command("press ask-1 deny"), "ok");
    // The 10 s matter only when the test fails; normally the press ends the wait sooner.
    EXPECT_EQ(outcome.wait_until(std::chrono::steady_clock::now() + 10s), (WaitResult{WaitEnd::pressed, "deny"}));
  }
  // Removed by another run, and dismissed (which keeps waiting).
  {
    auto stream = open_event_stream(client);
    ASSERT_TRUE(stream.ok());
    OutcomeReceiver outcome = start_event_reader("ask-2", std::move(*stream), card_outcome);
    ASSERT_TRUE(api_create_activity(client, card("ask-2", buttons)).ok());
    ASSERT_TRUE(api_create_activity(client, card("ask-3", buttons)).ok());
    // The card removed here is ask-3, while the reader watches ask-2, so the wait has to go on.
    EXPECT_EQ(host.command("remove ask-3 dismissed"), "ok");
    // This time has to run out in full, so it is short. The same receiver is used again below: a
    // timeout does not end the reader.
    EXPECT_EQ(outcome.wait_until(std::chrono::steady_clock::now() + 300ms).end, WaitEnd::timed_out);
    // Deleting the watched card through the API ends the wait as removed, with no button pressed.
    ASSERT_TRUE(api_delete_activity(client, "ask-2").ok());
    EXPECT_EQ(outcome.wait_until(std::chrono::steady_clock::now() + 10s).end, WaitEnd::removed);
  }
  // The application going away closes the channel.
  {
    auto stream = open_event_stream(client);
    ASSERT_TRUE(stream.ok());
    // No card named ask-4 is created; the end of the stream alone has to end the wait.
    OutcomeReceiver outcome = start_event_reader("ask-4", std::move(*stream), card_outcome);
    host.stop();
    EXPECT_EQ(outcome.wait_until(std::chrono::steady_clock::now() + 10s).end, WaitEnd::closed);
  }
}

TEST(EventStream, OpeningFailures) {
  test::TestHost host;
  ApiClient wrong = client_of(host);
  wrong.token = "nope";
  // The refusal comes back from opening the stream, before a reader is started.
  EXPECT_EQ(open_event_stream(wrong).error(),
            RequestError::rejected(401, "missing or invalid token (see " + host.data_dir() + "/api.json)"));
  host.stop();
  // client_of still expects to read api.json after the stop, so the failure checked here is that
  // of the connection.
  EXPECT_EQ(open_event_stream(client_of(host)).error().kind, RequestError::Kind::NotRunning);
}

} // namespace
} // namespace pivra::cli
