/*
 * Fixes the exact bytes of the event stream, first for single frames built in memory, then as
 * clients of a running API receive them. The stream tests open GET /v1/events on one connection
 * and read its head, then cause a change through another connection or the store itself, and
 * compare what arrives with frames built from the POST answer. Opening comes before the change
 * under test because a stream carries only what is announced once it has registered. The rest
 * covers keep-alives, HEAD, HTTP/1.0, departing clients and many streams at once.
 */
#include "app/api/event_frame.h"

#include <gtest/gtest.h>

#include "app/api/api_test_support.h"
#include "core/activity/activity_json.h"

namespace pivra {
namespace {

using test::EventStreamReader;
using test::RunningApi;
using test::TestConnection;

TEST(EventFrame, BytesOfEachEventType) {
  Activity activity;
  activity.id = "a1";
  activity.source = "api";
  activity.title = "Build";
  // The line break must leave as the two characters "\n" inside the JSON; a raw one would cut the
  // data line in half. The expected text is a raw string literal, so its "\n" is those two
  // characters too.
  activity.subtitle = "line one\nline two";
  activity.created_at = 5;
  activity.updated_at = 6;
  EXPECT_EQ(api_event_json(ActivityUpdated{activity}),
            "event: activity.updated\n"
            R"(data: {"type":"activity.updated","activity":{"id":"a1","source":"api","title":"Build",)"
            R"("subtitle":"line one\nline two","template":"status","state":"active",)"
            R"("priority":"normal","created_at":5,"updated_at":6}})"
            "\n\n");
  EXPECT_EQ(api_event_json(ActivityRemoved{"a1", RemovalReason::expired}),
            "event: activity.removed\n"
            R"(data: {"type":"activity.removed","id":"a1","reason":"expired"})"
            "\n\n");
  // The last member is empty and must leave no key behind, not even a null.
  EXPECT_EQ(api_event_json(ActionInvoked{"a1", "ok", "claude", std::nullopt}),
            "event: action.invoked\n"
            R"(data: {"type":"action.invoked","activity_id":"a1","action_id":"ok","source":"claude"})"
            "\n\n");
  EXPECT_EQ(kKeepAliveBytes, ":\n\n");
}

TEST(EventStream, HeadersThenEveryAnnouncementInOrder) {
  RunningApi api;
  TestConnection stream(api.port());
  auto head = test::open_event_stream(api, stream);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->header("content-type"), "text/event-stream");
  EXPECT_EQ(head->header("cache-control"), "no-cache");
  EXPECT_EQ(head->header("transfer-encoding"), "chunked");
  // The length of a stream is not known in advance, so the chunked coding has to stand in for
  // Content-Length.
  EXPECT_FALSE(head->header("content-length"));
  EventStreamReader events(stream);

  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"id":"e1","title":"T"})"));
  ASSERT_EQ(created->status, 201);
  // The POST answer is the activity's JSON, and the event must embed the very same bytes.
  EXPECT_EQ(events.frames(1), test::updated_frame(created->body));

  // Announced straight on the store that the server shares, so no route takes part and only the
  // path from store to stream is tested.
  api.store->announce(ActionInvoked{"e1", "ok", "api", std::nullopt});
  EXPECT_EQ(events.frames(1),
            "event: action.invoked\n"
            R"(data: {"type":"action.invoked","activity_id":"e1","action_id":"ok","source":"api"})"
            "\n\n");

  ASSERT_EQ(api.send(api.request("DELETE", "/v1/activities/e1"))->status, 204);
  EXPECT_EQ(events.frames(1), test::removed_frame("e1", "deleted"));
}

TEST(EventStream, Http10ClientsGetThePlainBody) {
  RunningApi api;
  TestConnection stream(api.port());
  ASSERT_TRUE(stream.send("GET /v1/events HTTP/1.0\r\nHost: " + api.host() +
                          "\r\nAuthorization: Bearer " + api.token() + "\r\n\r\n"));
  auto head = stream.read_answer(std::chrono::seconds(10), /*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_FALSE(head->header("transfer-encoding"));
  // With neither length nor chunks, an HTTP/1.0 client knows the body's end only by the connection
  // closing.
  EXPECT_FALSE(head->header("content-length"));
  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"id":"h","title":"T"})"));
  const std::string frame = test::updated_frame(created->body);
  ASSERT_TRUE(stream.read_until(frame, std::chrono::seconds(10)));
  // Equality, not just containment: a chunk size line before the frame or a line break after it
  // would show up here.
  EXPECT_EQ(stream.buffer(), frame);
}

TEST(EventStream, NoReplayOfEarlierChanges) {
  RunningApi api;
  ASSERT_EQ(api.send(api.json_request("POST", "/v1/activities", R"({"id":"old","title":"T"})"))
                ->status,
            201);
  TestConnection stream(api.port());
  ASSERT_TRUE(test::open_event_stream(api, stream));
  EventStreamReader events(stream);
  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"id":"new","title":"T"})"));
  // Had the stream replayed the earlier change, the first frame would be the one for "old".
  EXPECT_EQ(events.frames(1), test::updated_frame(created->body));
}

TEST(EventStream, EvictionFollowsTheUpdate) {
  RunningApi api;
  // Fills the store with k0 to k31, so that k32 below is the 33rd activity and pushes one out.
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(api.send(api.json_request("POST", "/v1/activities",
                                        R"({"id":"k)" + std::to_string(i) + R"(","title":"T"})"))
                  ->status,
              201);
  }
  TestConnection stream(api.port());
  ASSERT_TRUE(test::open_event_stream(api, stream));
  EventStreamReader events(stream);
  auto created =
      api.send(api.json_request("POST", "/v1/activities", R"({"id":"k32","title":"T"})"));
  ASSERT_EQ(created->status, 201);
  const std::string frames = events.frames(2);
  const std::string updated = test::updated_frame(created->body);
  // Must stop the test on a mismatch: if fewer bytes than the update arrived, the substr after it
  // would start past the end and throw.
  ASSERT_EQ(frames.substr(0, updated.size()), updated);
  const std::string removed = frames.substr(updated.size());
  // The expected prefix stops at "k" because the test leaves open which activity is evicted; rfind
  // from position 0 matches only at the very start.
  EXPECT_EQ(removed.rfind("event: activity.removed\ndata: {\"type\":\"activity.removed\",\"id\":\"k", 0), 0u)
      << removed;
  EXPECT_NE(removed.find(R"(","reason":"evicted"})" "\n\n"), std::string::npos) << removed;
  EXPECT_EQ(api.store->list().size(), 32u);
}

TEST(EventStream, KeepAliveAfterQuietSpells) {
  // A spell of 100 ms brings two keep-alives well within the reader's default limit of ten
  // seconds.
  RunningApi api(ApiStartOptions{0, std::chrono::milliseconds(100), 0});
  TestConnection stream(api.port());
  ASSERT_TRUE(test::open_event_stream(api, stream));
  EventStreamReader events(stream);
  EXPECT_EQ(events.frames(2), ":\n\n:\n\n");
  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"id":"q","title":"T"})"));
  // The event arrives whole between keep-alives.
  std::string seen;
  // A keep-alive also ends in an empty line and so counts as a frame; up to five reads step over
  // those that arrive before the event.
  for (int i = 0; i < 5 && seen.find("event:") == std::string::npos; ++i) seen = events.frames(1);
  EXPECT_EQ(seen, test::updated_frame(created->body));
}

TEST(EventStream, HeadAnswersTheHeadersAndEnds) {
  RunningApi api;
  TestConnection connection(api.port());
  auto head = connection.exchange(api.request("HEAD", "/v1/events"), std::chrono::seconds(10),
                                  /*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->header("content-type"), "text/event-stream");
  EXPECT_EQ(head->header("cache-control"), "no-cache");
  // The HEAD is over: the same connection serves the next request, and no
  // event bytes ever follow.
  auto next = connection.exchange(api.request("GET", "/v1/health"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  ASSERT_EQ(api.send(api.json_request("POST", "/v1/activities", R"({"title":"T"})"))->status, 201);
  // The POST above makes an announcement, so 200 ms of silence shows that the HEAD left no stream
  // attached to this connection.
  connection.read_for(std::chrono::milliseconds(200));
  EXPECT_EQ(connection.buffer(), "");
}

TEST(EventStream, StreamEndsWhenTheClientLeaves) {
  RunningApi api;
  {
    // Leaving the block drops the client's side. The server may notice before or after the next
    // stream opens, and both orders must work: if before, the count of open streams falls to zero
    // and the store subscription is dropped and then made anew.
    TestConnection stream(api.port());
    ASSERT_TRUE(test::open_event_stream(api, stream));
  }
  // The server keeps serving other clients after a stream was dropped.
  TestConnection stream(api.port());
  ASSERT_TRUE(test::open_event_stream(api, stream));
  EventStreamReader events(stream);
  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"title":"T"})"));
  EXPECT_EQ(events.frames(1), test::updated_frame(created->body));
}

TEST(EventStream, FiftyOpenStreamsDoNotHoldUpRequests) {
  RunningApi api;
  std::vector<TestConnection> streams;
  for (int i = 0; i < 50; ++i) {
    // The vector may move its connections as it grows, so the readers, which hold references to
    // them, are created only after the last one is in place.
    streams.emplace_back(api.port());
    auto head = test::open_event_stream(api, streams.back());
    ASSERT_TRUE(head) << i;
    ASSERT_EQ(head->status, 200);
  }
  TestConnection client(api.port());
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    // Nobody reads the fifty streams during these requests, and each answer must still come within
    // five seconds.
    auto created = client.exchange(api.json_request("POST", "/v1/activities", R"({"title":"T"})"),
                                   std::chrono::seconds(5));
    ASSERT_TRUE(created) << i;
    ASSERT_EQ(created->status, 201);
    expected += test::updated_frame(created->body);
  }
  for (auto& stream : streams) {
    EventStreamReader events(stream);
    // Every stream must deliver all 20 updates, in the order of the POSTs and with nothing between
    // them.
    EXPECT_EQ(events.frames(20), expected);
  }
}

}  // namespace
}  // namespace pivra
