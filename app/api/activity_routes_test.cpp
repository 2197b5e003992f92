/*
 * Drives the activity routes over HTTP against a running API server and checks both the answers
 * and what the store holds afterwards. Each test starts its own server, so no cards carry over.
 * Most requests go through api.send, while tests about early answers, chunked bodies and interim
 * answers write raw bytes on their own connection. The first group pins down how a request body is
 * accepted or refused; the second covers creating, replacing, reading, patching and deleting.
 */
#include "app/api/activity_routes.h"

#include <gtest/gtest.h>

#include "app/api/api_test_support.h"
#include "core/activity/activity_json.h"
#include "core/activity/builtin_icon_names.h"

namespace pivra {
namespace {

using test::HttpAnswer;
using test::RunningApi;
using test::TestConnection;

constexpr std::size_t kTwoMiB = 2 * 1024 * 1024;
const std::string kWrongType =
    R"({"error":"Expected request with `Content-Type: application/json`"})";
const std::string kTooLarge =
    R"({"error":"Failed to buffer the request body: length limit exceeded"})";

// Cuts the message out of the raw body without parsing it. The marker searched for is 9 characters
// long, hence key + 9, and the text ends at the next quote mark, escaped or not, which is enough
// for comparing how a message starts. A body without the marker gives an empty string.
std::string error_of(const HttpAnswer& answer) {
  const auto key = answer.body.find(R"("error":")");
  if (key == std::string::npos) return {};
  return answer.body.substr(key + 9, answer.body.find('"', key + 9) - key - 9);
}

// One request per row. JSON content types, including a +json suffix, pass; other or absent ones
// get 415, text that is not JSON gets 400, and valid JSON of the wrong shape gets 422.
TEST(JsonBodyRules, ContentTypeAndShapeTable) {
  RunningApi api;
  struct Case {
    std::string name;
    std::string headers;
    std::string body;
    int status;
    std::string error_start;  // the beginning of "error"; empty to skip
  };
  const std::string json = "Content-Type: application/json\r\n";
  const std::vector<Case> cases = {
      {"charset parameter", "Content-Type: application/json; charset=utf-8\r\n",
       R"({"title":"a"})", 201, ""},
      {"+json suffix", "Content-Type: application/vnd.pivra+json\r\n", R"({"title":"a"})", 201,
       ""},
      {"text/plain", "Content-Type: text/plain\r\n", R"({"title":"a"})", 415,
       "Expected request with `Content-Type: application/json`"},
      {"no content type", "", R"({"title":"a"})", 415, "Expected request"},
      {"empty body", json, "", 400, "Failed to parse the request body as JSON: "},
      {"trailing junk", json, R"({"title":"a"} x)", 400,
       "Failed to parse the request body as JSON: trailing characters"},
      {"bad syntax", json, R"({"title":})", 400, "Failed to parse the request body as JSON: "},
      {"null", json, "null", 422, "Failed to deserialize the JSON body into the target type: "},
      {"array", json, "[]", 422, "Failed to deserialize the JSON body into the target type: "},
      {"duplicate key", json, R"({"title":"a","title":"b"})", 422,
       "Failed to deserialize the JSON body into the target type: duplicate field `title`"},
      {"unknown key", json, R"({"title":"a","created_at":1})", 422,
       "Failed to deserialize the JSON body into the target type: unknown field `created_at`"},
      {"missing title", json, R"({"subtitle":"a"})", 422,
       "Failed to deserialize the JSON body into the target type: missing field `title`"},
      {"null title", json, R"({"title":null})", 422,
       "Failed to deserialize the JSON body into the target type: "},
      {"unknown template", json, R"({"title":"a","template":"big"})", 422,
       "Failed to deserialize the JSON body into the target type: "},
      {"negative time", json, R"({"title":"a","started_at":-1})", 422,
       "Failed to deserialize the JSON body into the target type: "},
  };
  for (const auto& c : cases) {
    auto answer = api.send(api.request("POST", "/v1/activities", c.headers, c.body));
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, c.status) << c.name << ": " << answer->body;
    if (!c.error_start.empty()) {
      EXPECT_EQ(error_of(*answer).substr(0, c.error_start.size()), c.error_start)
          << c.name << ": " << answer->body;
      // A refusal while reading the body carries no field key; that key comes with invalid-input
      // errors from the store, as activity_error_response builds them.
      EXPECT_EQ(answer->body.find("\"field\""), std::string::npos) << c.name;
    }
  }
  EXPECT_EQ(api.store->list().size(), 2u);  // only the two accepted bodies
}

TEST(JsonBodyRules, WrongTypeIsAnsweredWithoutWaitingForTheBody) {
  RunningApi api;
  TestConnection connection(api.port());
  // The declared body never comes; the answer must not wait for it.
  ASSERT_TRUE(connection.send("POST /v1/activities HTTP/1.1\r\nHost: " + api.host() +
                              "\r\nAuthorization: Bearer " + api.token() +
                              "\r\nContent-Type: text/plain\r\nContent-Length: 3000000\r\n\r\n"));
  auto answer = connection.read_answer(std::chrono::seconds(10));
  ASSERT_TRUE(answer);
  // The declared 3000000 bytes are over the limit of 2097152 as well, so a 415 here also shows
  // that the content type is judged before the length.
  EXPECT_EQ(answer->status, 415);
  EXPECT_EQ(answer->body, kWrongType);

  // A declared length over the limit is refused before any body byte too.
  TestConnection large(api.port());
  ASSERT_TRUE(large.send("POST /v1/activities HTTP/1.1\r\nHost: " + api.host() +
                         "\r\nAuthorization: Bearer " + api.token() +
                         "\r\nContent-Type: application/json\r\nContent-Length: 3000000\r\n\r\n"));
  answer = large.read_answer(std::chrono::seconds(10));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(answer->body, kTooLarge);
}

TEST(JsonBodyRules, TwoMebibytesExactlyAndOneByteMore) {
  RunningApi api;
  std::string body = R"({"title":"big"})";
  // Spaces after the closing brace are legal JSON, so padding the 15 characters to 2097152 bytes
  // changes the size and nothing else: a 201 shows that the limit itself is still allowed.
  body.resize(kTwoMiB, ' ');
  auto accepted = api.send(api.json_request("POST", "/v1/activities", body));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 201);

  body.push_back(' ');
  auto refused = api.send(api.json_request("POST", "/v1/activities", body));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_EQ(refused->body, kTooLarge);

  // Without a declared length (chunked) the limit holds as the body arrives.
  TestConnection chunked(api.port());
  std::string request = "POST /v1/activities HTTP/1.1\r\nHost: " + api.host() +
                        "\r\nAuthorization: Bearer " + api.token() +
                        "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string piece(1024 * 1024, ' ');
  // Chunk sizes are hexadecimal: 100000 is 1048576 bytes, exactly the length of piece. Three
  // chunks make 3 MiB, past the limit of 2 MiB, though no header announces it.
  for (int i = 0; i < 3; ++i) request += "100000\r\n" + piece + "\r\n";
  request += "0\r\n\r\n";
  auto answer = chunked.exchange(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(answer->body, kTooLarge);
}

// With this Expect header a client holds its body back until the interim answer comes, so a server
// that waited for the body first would leave both sides waiting.
TEST(JsonBodyRules, ContinueIsSentWhenTheClientWaitsForIt) {
  RunningApi api;
  const std::string body = R"({"title":"waiting"})";
  TestConnection connection(api.port());
  ASSERT_TRUE(connection.send("POST /v1/activities HTTP/1.1\r\nHost: " + api.host() +
                              "\r\nAuthorization: Bearer " + api.token() +
                              "\r\nContent-Type: application/json\r\nExpect: 100-continue"
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
  ASSERT_TRUE(connection.read_until("HTTP/1.1 100 Continue\r\n\r\n", std::chrono::seconds(10)));
  // The interim answer is dropped from the buffer so that the next one read is the final 201.
  connection.take(connection.buffer().size());
  auto answer = connection.exchange(body);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 201);
}

TEST(ActivityRoutes, CreateReplaceReadList) {
  RunningApi api;
  auto empty = api.send(api.request("GET", "/v1/activities"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "[]");
  EXPECT_EQ(empty->header("content-type"), "application/json");

  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"title":"Build"})"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 201);
  const auto stored = api.store->list();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(created->body, activity_to_json(stored[0]));
  EXPECT_EQ(stored[0].source, "api");

  const std::string id = stored[0].id;
  // Posting the id of a stored card replaces it: the lookup before the write finds the id, so the
  // status is 200 instead of 201. The creation time survives while the title comes from the new
  // body.
  auto replaced = api.send(api.json_request(
      "POST", "/v1/activities", R"({"id":")" + id + R"(","title":"Build 2","state":"success"})"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->status, 200);
  const auto after = api.store->get(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->created_at, stored[0].created_at);
  EXPECT_EQ(after->title, "Build 2");

  auto read = api.send(api.request("GET", "/v1/activities/" + id));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  EXPECT_EQ(read->body, replaced->body);

  auto listed = api.send(api.request("GET", "/v1/activities"));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->body, "[" + replaced->body + "]");

  auto missing = api.send(api.request("GET", "/v1/activities/nope"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"error":"activity not found"})");
}

TEST(ActivityRoutes, ValidationAndBuiltInRefusals) {
  RunningApi api;
  auto invalid = api.send(api.json_request("POST", "/v1/activities", R"({"title":"  "})"));
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->status, 422);
  EXPECT_EQ(invalid->body, R"({"error":"must not be empty","field":"title"})");

  // The id is new, so the refusal is about the source alone: a 422 naming the field, not the 403
  // given for writing to a built-in card that exists.
  auto reserved = api.send(
      api.json_request("POST", "/v1/activities", R"({"id":"n1","title":"a","source":"pivra.x"})"));
  ASSERT_TRUE(reserved);
  EXPECT_EQ(reserved->status, 422);
  EXPECT_NE(reserved->body.find(R"("field":"source")"), std::string::npos);

  // An icon name the pages have no picture for is refused with the names there are, on a new
  // card and on a change alike; nothing is stored.
  const std::string no_icon = R"({"error":"there is no builtin icon 'does-not-exist'; the names are: )" +
                              builtin_icon_name_list() + R"(","field":"icon"})";
  auto unknown_icon = api.send(api.json_request("POST", "/v1/activities",
                                                R"({"id":"n2","title":"a","icon":"builtin:does-not-exist"})"));
  ASSERT_TRUE(unknown_icon);
  EXPECT_EQ(unknown_icon->status, 422);
  EXPECT_EQ(unknown_icon->body, no_icon);
  EXPECT_FALSE(api.store->get("n2"));
  auto known_icon = api.send(
      api.json_request("POST", "/v1/activities", R"({"id":"n2","title":"a","icon":"builtin:rocket"})"));
  ASSERT_TRUE(known_icon);
  EXPECT_EQ(known_icon->status, 201);
  auto unknown_change =
      api.send(api.json_request("PATCH", "/v1/activities/n2", R"({"icon":"builtin:does-not-exist"})"));
  ASSERT_TRUE(unknown_change);
  EXPECT_EQ(unknown_change->status, 422);
  EXPECT_EQ(unknown_change->body, no_icon);
  EXPECT_EQ(api.store->get("n2")->icon, "builtin:rocket");

  // The built-in card is put in through the store with from_api false, because the routes pass
  // true and a source starting with pivra. was refused that way above.
  ActivityInput builtin;
  builtin.id = "pivra.media";
  builtin.source = "pivra.media";
  builtin.title = "Song";
  ASSERT_TRUE(api.store->upsert(builtin, /*from_api=*/false).ok());
  const std::string kBuiltIn = R"({"error":"built-in activities cannot be changed through the API"})";
  auto replace = api.send(
      api.json_request("POST", "/v1/activities", R"({"id":"pivra.media","title":"mine"})"));
  ASSERT_TRUE(replace);
  EXPECT_EQ(replace->status, 403);
  EXPECT_EQ(replace->body, kBuiltIn);
  auto patch = api.send(api.json_request("PATCH", "/v1/activities/pivra.media", R"({"title":"x"})"));
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->status, 403);
  EXPECT_EQ(api.store->get("pivra.media")->title, "Song");

  // Deleting is allowed where replacing and patching are not. The second attempt gets 404 because
  // the card is gone.
  auto deleted = api.send(api.request("DELETE", "/v1/activities/pivra.media"));
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 204);
  EXPECT_EQ(deleted->body, "");
  EXPECT_FALSE(deleted->header("content-type"));
  auto again = api.send(api.request("DELETE", "/v1/activities/pivra.media"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 404);
}

TEST(ActivityRoutes, DeleteOnlyWhatWasWrittenBefore) {
  RunningApi api;
  ASSERT_EQ(api.send(api.json_request("POST", "/v1/activities", R"({"id":"c1","title":"T"})"))->status,
            201);
  const std::uint64_t written = api.store->get("c1")->updated_at;
  // Subscribed after the POST, so the creation is not among the events and the first one received
  // has to be the removal.
  auto events = api.store->subscribe();
  struct Case {
    std::string query;
    int status;
    std::string body;
  };
  const std::string kBadQuery =
      "Failed to deserialize query string: updated_before must be a whole number of milliseconds";
  const std::string kChanged = R"({"error":"the activity was changed after updated_before"})";
  // The rows run in order on one card, and the order matters: six refusals leave it in place, the
  // seventh row removes it, and the eighth finds nothing left. The value 18446744073709551616 is 2
  // to the power of 64, one more than a 64-bit bound can hold. The seventh row also shows that an
  // unrelated query parameter does not get in the way.
  const std::vector<Case> cases = {
      {"?updated_before=" + std::to_string(written), 412, kChanged},
      {"?updated_before=0", 412, kChanged},
      {"?updated_before=", 400, kBadQuery},
      {"?updated_before=-1", 400, kBadQuery},
      {"?updated_before=1e3", 400, kBadQuery},
      {"?updated_before=18446744073709551616", 400, kBadQuery},
      {"?other=1&updated_before=" + std::to_string(written + 1), 204, ""},
      {"?updated_before=" + std::to_string(written + 1), 404, R"({"error":"activity not found"})"},
  };
  for (const auto& c : cases) {
    auto answer = api.send(api.request("DELETE", "/v1/activities/c1" + c.query));
    ASSERT_TRUE(answer) << c.query;
    EXPECT_EQ(answer->status, c.status) << c.query;
    EXPECT_EQ(answer->body, c.body) << c.query;
    // Only the removal is announced, with the reason deleted.
    const bool gone = !api.store->get("c1");
    EXPECT_EQ(gone, c.status == 204 || c.status == 404) << c.query;
  }
  auto removal = events.try_recv();
  ASSERT_TRUE(std::holds_alternative<ServerEvent>(removal));
  EXPECT_EQ(server_event_to_json(std::get<ServerEvent>(removal)),
            R"({"type":"activity.removed","id":"c1","reason":"deleted"})");
  // Neither the refusals nor the final 404 put an event in the queue.
  EXPECT_TRUE(std::holds_alternative<Empty>(events.try_recv()));
}

TEST(ActivityRoutes, PatchThreeStates) {
  RunningApi api;
  // The ttl gives the card an expires_at and the actions list starts with one entry, so that
  // clearing either can be seen below.
  ASSERT_EQ(api.send(api.json_request("POST", "/v1/activities",
                                      R"({"id":"p1","title":"T","subtitle":"S","ttl":60,)"
                                      R"("actions":[{"id":"ok","label":"OK"}]})"))
                ->status,
            201);
  auto patch = [&](const std::string& body) {
    return api.send(api.json_request("PATCH", "/v1/activities/p1", body));
  };

  // For title and actions null means the same as leaving the key out: the patch succeeds and both
  // stay as they were.
  ASSERT_EQ(patch(R"({"title":null,"actions":null})")->status, 200);
  auto kept = api.store->get("p1");
  EXPECT_EQ(kept->title, "T");
  EXPECT_EQ(kept->actions.size(), 1u);

  // For subtitle and ttl null does clear the value; without a ttl the card has no expiry time any
  // more.
  ASSERT_EQ(patch(R"({"subtitle":null,"ttl":null})")->status, 200);
  auto cleared = api.store->get("p1");
  EXPECT_FALSE(cleared->subtitle);
  EXPECT_FALSE(cleared->expires_at);

  // An empty list is a value, so it removes the actions that null had left alone.
  ASSERT_EQ(patch(R"({"actions":[]})")->status, 200);
  EXPECT_TRUE(api.store->get("p1")->actions.empty());

  auto unchanged = patch("{}");
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->status, 200);
  EXPECT_EQ(unchanged->body, activity_to_json(*api.store->get("p1")));

  // A patch cannot move a card to another id or source: naming either key is refused, even with a
  // well-formed value.
  for (const char* body : {R"({"id":"x"})", R"({"source":"x"})"}) {
    auto refused = patch(body);
    EXPECT_EQ(refused->status, 422) << body;
  }
  auto unknown = api.send(api.json_request("PATCH", "/v1/activities/nope", R"({"title":"x"})"));
  EXPECT_EQ(unknown->status, 404);
  // A body refusal comes before the id is looked up.
  auto bad_body = api.send(api.json_request("PATCH", "/v1/activities/nope", R"({"title":)"));
  EXPECT_EQ(bad_body->status, 400);
}

TEST(ActivityRoutes, PathSegmentDecoding) {
  RunningApi api;
  ASSERT_EQ(api.send(api.json_request("POST", "/v1/activities", R"({"id":"a:b","title":"T"})"))
                ->status,
            201);
  // %3A is the colon, so the segment has to be decoded before the lookup or this would be a 404.
  auto found = api.send(api.request("GET", "/v1/activities/a%3Ab"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->status, 200);

  // The byte FF never occurs in UTF-8, so the segment cannot become an id, and the refusal is
  // plain text instead of the JSON error form.
  auto undecodable = api.send(api.request("GET", "/v1/activities/%FF"));
  ASSERT_TRUE(undecodable);
  EXPECT_EQ(undecodable->status, 400);
  EXPECT_EQ(undecodable->header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(undecodable->body.rfind("Invalid URL: ", 0), 0u);

  // For PATCH the path is judged before the body.
  auto patch = api.send(api.request("PATCH", "/v1/activities/%C3", "Content-Type: text/plain\r\n",
                                    std::string_view("x")));
  ASSERT_TRUE(patch);
  // C3 opens a two-byte UTF-8 sequence whose second byte is absent. The text/plain header would
  // earn a 415 on its own, so a 400 shows which check came first.
  EXPECT_EQ(patch->status, 400);
  EXPECT_EQ(patch->body.rfind("Invalid URL: ", 0), 0u);
}

}  // namespace
}  // namespace pivra
