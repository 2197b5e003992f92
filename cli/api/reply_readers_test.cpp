/*
 * Checks the JSON readers for replies, the endpoint record, the error body and event lines, mostly
 * through tables of a body and the exact error text expected. The reply readers put "Failed to
 * read JSON: " before the message, while read_json and parse_event_line give it bare. Line and
 * column are part of the expected text, so changing a sample body, even by one character, can
 * shift the numbers in its case. Many bodies are built from activity_body, so a change there
 * reaches several tests.
 */
#include "cli/api/reply_readers.h"

#include <gtest/gtest.h>

#include "cli/api/test_printers.h"

#include "cli/api/api_records.h"
#include "cli/api/event_line.h"

namespace pivra::cli {
namespace {

// Without a `body_failure` the reader goes on to parse the body.
HttpReply ok(std::string body) { return HttpReply{200, std::move(body), std::nullopt}; }

// A complete activity with `extra` spliced in before its closing brace.
std::string activity_body(const std::string& extra = "") {
  // The plain body is 124 characters long and its closing brace is the last, so `extra` starts at
  // column 124 and must bring its own leading comma.
  return R"({"id":"a","source":"cli","title":"T","template":"status","state":"active","priority":"normal",)"
         R"("created_at":1,"updated_at":2)" +
         extra + "}";
}

struct ActivityCase {
  const char* name;
  std::string body;
  std::string error;  // empty: reads
};

TEST(ReadActivityReply, BodiesAgainstExactMessages) {
  // The columns follow from the length of the body. A missing field is reported at the closing
  // brace: leaving out the 20 characters of the template member turns 124 into 104. A wrong value
  // is reported at its last character: `,"actions":null` adds 15 to the 123 before the brace,
  // which gives 138. An unknown key is reported at its closing quote. Unknown keys are skipped at
  // the top level but refused inside an action or media.
  const ActivityCase cases[] = {
      {"minimal", activity_body(), ""},
      {"extra top-level keys are skipped", activity_body(R"(,"colour":{"deep":[1,2]},"z":null)"), ""},
      {"no template",
       R"({"id":"a","source":"cli","title":"T","state":"active","priority":"normal","created_at":1,"updated_at":2})",
       "Failed to read JSON: missing field `template` at line 1 column 104"},
      {"no id and no title names id first",
       R"({"source":"cli","template":"status","state":"active","priority":"normal","created_at":1,"updated_at":2})",
       "Failed to read JSON: missing field `id` at line 1 column 103"},
      {"no created_at",
       R"({"id":"a","source":"cli","title":"T","template":"status","state":"active","priority":"normal","updated_at":2})",
       "Failed to read JSON: missing field `created_at` at line 1 column 109"},
      {"actions null", activity_body(R"(,"actions":null)"),
       "Failed to read JSON: invalid type: null, expected a sequence at line 1 column 138"},
      {"unknown key in an action", activity_body(R"(,"actions":[{"id":"o","label":"O","colour":1}])"),
       "Failed to read JSON: unknown field `colour`, expected one of `id`, `label`, `url`, `dismiss` at line 1 "
       "column 165"},
      {"unknown key in media", activity_body(R"(,"media":{"playing":true,"volume":3})"),
       "Failed to read JSON: unknown field `volume`, expected one of `artist`, `album`, `artwork`, `playing`, "
       "`position_ms`, `duration_ms`, `app` at line 1 column 156"},
      {"dismiss null", activity_body(R"(,"actions":[{"id":"o","label":"O","dismiss":null}])"),
       "Failed to read JSON: invalid type: null, expected a boolean at line 1 column 171"},
      {"created_at with a fraction",
       R"({"id":"a","source":"cli","title":"T","template":"status","state":"active","priority":"normal","created_at":1.5,"updated_at":2})",
       "Failed to read JSON: invalid type: floating point `1.5`, expected u64 at line 1 column 110"},
      {"negative created_at",
       R"({"id":"a","source":"cli","title":"T","template":"status","state":"active","priority":"normal","created_at":-1,"updated_at":2})",
       "Failed to read JSON: invalid value: integer `-1`, expected u64 at line 1 column 109"},
      {"state with a capital",
       R"({"id":"a","source":"cli","title":"T","template":"status","state":"Active","priority":"normal","created_at":1,"updated_at":2})",
       "Failed to read JSON: unknown variant `Active`, expected one of `active`, `success`, `warning`, `error`, "
       "`info` at line 1 column 73"},
      {"not an object", "[1]", "Failed to read JSON: invalid type: sequence, expected struct Activity at line 1 column 0"},
      {"trailing characters", activity_body() + " x",
       "Failed to read JSON: trailing characters at line 1 column 126"},
      {"empty body", "", "Failed to read JSON: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, as all cases share the same assertions.
    SCOPED_TRACE(c.name);
    auto read = read_activity_reply(ok(c.body));
    if (c.error.empty()) {
      EXPECT_TRUE(read.ok()) << read.error().text();
    } else {
      // ASSERT leaves the whole test, so the cases after a failing one do not run; it also keeps
      // error() from being called on a success.
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), RequestError::other(c.error));
    }
  }
}

TEST(ReadActivityReply, DefaultsAndNumberForms) {
  // An integer is accepted for `progress`, a null `url` counts as absent, a missing `dismiss` is
  // false, and an empty media object gives a default Media.
  auto read = read_activity_reply(
      ok(activity_body(R"(,"progress":1,"actions":[{"id":"o","label":"O","url":null}],"media":{})")));
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ(read->progress, 1.0);
  ASSERT_EQ(read->actions.size(), 1u);
  EXPECT_EQ(read->actions[0].url, std::nullopt);
  EXPECT_FALSE(read->actions[0].dismiss);
  EXPECT_EQ(read->media, Media{});
  EXPECT_EQ(read->subtitle, std::nullopt);

  auto bare = read_activity_reply(ok(activity_body()));
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->actions.empty());
  // No media key gives no media at all, unlike the empty object above.
  EXPECT_EQ(bare->media, std::nullopt);
}

TEST(ReadActivityReply, BodyThatBrokeOffKeepsItsOwnText) {
  // The body is cut off in the middle of an object, yet the expected text has no JSON prefix: the
  // transport's failure wins and the body is not parsed.
  HttpReply broken{200, "{\"id\":", std::string("no reply from 127.0.0.1:1 within 10 s")};
  EXPECT_EQ(read_activity_reply(broken).error(), RequestError::other("no reply from 127.0.0.1:1 within 10 s"));
}

TEST(ReadActivityReply, ListsFailOnTheirFirstBadElement) {
  auto list = read_activity_list_reply(ok("[" + activity_body() + "," + activity_body() + "]"));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 2u);
  EXPECT_TRUE(read_activity_list_reply(ok("[]"))->empty());
  // null is not taken for an empty list.
  EXPECT_EQ(read_activity_list_reply(ok("null")).error(),
            RequestError::other("Failed to read JSON: invalid type: null, expected a sequence at line 1 column 4"));
  // The good first element does not rescue the list; `{}` lacks the required fields.
  EXPECT_FALSE(read_activity_list_reply(ok("[" + activity_body() + ",{}]")).ok());
}

TEST(ReadFocusReply, SessionsAndCounts) {
  // A missing session and a null one read the same, but the counts are required. 4294967296 is one
  // more than a u32 can hold and is refused instead of wrapping to 0. The unknown kind is reported
  // at column 26, the closing quote of "pause".
  struct Case {
    const char* name;
    std::string body;
    std::string error;
  } cases[] = {
      {"no session", R"({"focused_today_ms":5,"sessions_today":1})", ""},
      {"null session", R"({"session":null,"focused_today_ms":5,"sessions_today":1,"extra":true})", ""},
      {"unknown kind",
       R"({"session":{"kind":"pause","label":"x","started_at":1,"ends_at":2},"focused_today_ms":0,"sessions_today":0})",
       "Failed to read JSON: unknown variant `pause`, expected `focus` or `break` at line 1 column 26"},
      {"sessions_today too large", R"({"focused_today_ms":0,"sessions_today":4294967296})",
       "Failed to read JSON: invalid value: integer `4294967296`, expected u32 at line 1 column 49"},
      {"missing count", R"({"focused_today_ms":0})",
       "Failed to read JSON: missing field `sessions_today` at line 1 column 22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_focus_reply(ok(c.body));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error().text();
      // Holds for each readable case in this table; a reply with a running session is checked
      // separately below.
      EXPECT_EQ(read->session, std::nullopt);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), RequestError::other(c.error));
    }
  }

  auto running = read_focus_reply(ok(
      R"({"session":{"kind":"break","label":"Tea","started_at":10,"ends_at":20},"focused_today_ms":7,"sessions_today":2})"));
  ASSERT_TRUE(running.ok());
  // The JSON gives the session four keys; the fifth member is expected to be 0.
  EXPECT_EQ(running->session, (FocusSession{SessionKind::break_, "Tea", 10, 20, 0}));
}

TEST(ReadUsageReply, DaysRecordsAndApps) {
  // An empty object is a valid day with default values. The name "zed" comes twice and its later
  // value, 3, replaces 1, so two apps remain, with "Alpha" first although it was sent second. The
  // unknown "note" in a session is skipped.
  auto days = read_usage_reply(ok(
      R"([{},{"date":"2024-05-01","apps":{"zed":1,"Alpha":2,"zed":3},"sessions":[)"
      R"({"label":"x","started_at":1,"ended_at":2,"planned_ms":3,"completed":true,"distractions":0,"note":1}]}])"));
  ASSERT_TRUE(days.ok()) << days.error().text();
  ASSERT_EQ(days->size(), 2u);
  EXPECT_EQ((*days)[0], DayUsage{});
  const auto& apps = (*days)[1].apps;
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps.begin()->first, "Alpha");
  EXPECT_EQ(apps.at("zed"), 3u);

  // Unlike the keys of a day, those of a session are required; column 87 is the brace that closes
  // the session.
  EXPECT_EQ(read_usage_reply(ok(R"([{"sessions":[{"label":"x","started_at":1,"ended_at":2,"planned_ms":3,"completed":true}]}])"))
                .error(),
            RequestError::other("Failed to read JSON: missing field `distractions` at line 1 column 87"));
  EXPECT_EQ(read_usage_reply(ok(R"([{"apps":null}])")).error(),
            RequestError::other("Failed to read JSON: invalid type: null, expected a map at line 1 column 13"));
}

TEST(ApiRecords, EndpointFileAndErrorBody) {
  // The unknown key "more" is skipped.
  auto info = read_json(R"({"port":5000,"token":"t","pid":7,"version":"0.5.2","more":1})", read_api_info);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(*info, (ApiInfo{5000, "t", 7, "0.5.2"}));
  // 70000 is above 65535, the largest u16, and its last digit stands at column 13.
  EXPECT_EQ(read_json(R"({"port":70000,"token":"t","pid":7,"version":"v"})", read_api_info).error().text(),
            "invalid value: integer `70000`, expected u16 at line 1 column 13");
  EXPECT_EQ(read_json(R"({"port":1,"token":"t","pid":7})", read_api_info).error().text(),
            "missing field `version` at line 1 column 30");

  // A null `field` reads as no field.
  auto error = read_json(R"({"error":"must not be empty","field":null})", read_api_error);
  ASSERT_TRUE(error.ok());
  EXPECT_EQ(*error, (ApiError{"must not be empty", std::nullopt}));
}

TEST(ParseEventLine, VariantsTagsAndFailures) {
  const std::string activity = activity_body();
  // The type may stand after the other fields, but must occur exactly once. Columns count from the
  // start of the whole line even for an error inside the nested activity: 38 characters come
  // before it and the key `x` ends at its 160th, which gives 198. Text after the closing brace is
  // refused, even when it is itself valid JSON.
  struct Case {
    const char* name;
    std::string line;
    std::string error;  // empty: reads
  } cases[] = {
      {"update", R"({"type":"activity.updated","activity":)" + activity + "}", ""},
      {"type after the fields", R"({"id":"a","reason":"expired","type":"activity.removed"})", ""},
      {"extra keys", R"({"type":"action.invoked","activity_id":"a","action_id":"o","source":"cli","at":1})", ""},
      {"no type", R"({"id":"a","reason":"expired"})", "missing field `type` at line 1 column 29"},
      {"type twice", R"({"type":"activity.removed","type":"activity.removed","id":"a","reason":"expired"})",
       "duplicate field `type` at line 1 column 33"},
      {"unknown type", R"({"type":"activity.moved"})",
       "unknown variant `activity.moved`, expected one of `activity.updated`, `activity.removed`, `action.invoked` "
       "at line 1 column 24"},
      {"removal without reason", R"({"type":"activity.removed","id":"a"})",
       "missing field `reason` at line 1 column 36"},
      {"press without source", R"({"type":"action.invoked","activity_id":"a","action_id":"o"})",
       "missing field `source` at line 1 column 59"},
      {"unknown key inside a button of the update",
       R"({"type":"activity.updated","activity":)" + activity_body(R"(,"actions":[{"id":"o","label":"O","x":1}])") + "}",
       "unknown field `x`, expected one of `id`, `label`, `url`, `dismiss` at line 1 column 198"},
      {"not an object", "[]", "invalid type: sequence, expected internally tagged enum ServerEvent at line 1 column 0"},
      {"trailing characters", R"({"type":"activity.removed","id":"a","reason":"deleted"} {})",
       "trailing characters at line 1 column 57"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto event = parse_event_line(c.line);
    if (c.error.empty()) {
      EXPECT_TRUE(event.ok()) << event.error().text();
    } else {
      ASSERT_FALSE(event.ok());
      EXPECT_EQ(event.error().text(), c.error);
    }
  }
  // The table above checks only that good lines read; this checks the values, again with the type
  // last.
  auto removed = parse_event_line(R"({"id":"a","reason":"expired","type":"activity.removed"})");
  EXPECT_EQ(std::get<ActivityRemoved>(*removed), (ActivityRemoved{"a", RemovalReason::expired}));
}

// A press names the revision it was made on; an older application names none.
TEST(ParseEventLine, PressWithAndWithoutItsRevision) {
  auto numbered = parse_event_line(R"({"type":"action.invoked","activity_id":"a","action_id":"o","source":"cli","revision":9})");
  ASSERT_TRUE(numbered.ok()) << numbered.error().text();
  EXPECT_EQ(std::get<ActionInvoked>(*numbered), (ActionInvoked{"a", "o", "cli", 9}));
  auto plain = parse_event_line(R"({"type":"action.invoked","activity_id":"a","action_id":"o","source":"cli"})");
  ASSERT_TRUE(plain.ok()) << plain.error().text();
  EXPECT_EQ(std::get<ActionInvoked>(*plain), (ActionInvoked{"a", "o", "cli", std::nullopt}));
  // A revision in quotes is refused, not converted to a number.
  EXPECT_FALSE(
      parse_event_line(R"({"type":"action.invoked","activity_id":"a","action_id":"o","source":"cli","revision":"9"})")
          .ok());
}

TEST(ParseEventLine, RefusesNestingDeeperThan128) {
  std::string deep = R"({"type":"activity.removed","id":"a","reason":"deleted","x":)";
  // The outer object and 127 arrays make 128 open levels. The brackets balance, so the line is
  // refused for its depth and not for broken syntax.
  deep += std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_FALSE(parse_event_line(deep).ok());
}

} // namespace
} // namespace pivra::cli
