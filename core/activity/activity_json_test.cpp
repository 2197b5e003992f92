/*
 * Pins the exact JSON text the activity writers produce and the exact messages the strict readers
 * give. Two builder functions supply a sparse activity and a filled one; writer tests compare
 * their text with literal strings, and round-trip tests feed that text back through read_activity
 * and compare whole objects. Refusal tests are tables of a body and its expected message, line and
 * column included, so a change in key order, wording or position counting fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity/activity_json.h"

namespace pivra {
namespace {

// Sets no optional field and leaves template, state and priority at their defaults, which the
// golden text spells as status, active and normal.
Activity minimal_activity() {
    Activity a;
    a.id = "a";
    a.source = "api";
    a.title = "Hi";
    a.created_at = 1;
    a.updated_at = 2;
    return a;
}

// The numbers differ from field to field (created 1, updated 2, position 5, duration 9, start 10,
// end 20, expiry 30), so two swapped fields would change the golden text. The revision stays
// unset, which is why that text ends with updated_at.
Activity full_activity() {
    Activity a = minimal_activity();
    a.id = "build-42";
    a.source = "ci";
    a.title = "Build";
    a.subtitle = "main";
    a.icon = "builtin:timer";
    a.template_ = ActivityTemplate::progress;
    a.state = ActivityState::warning;
    a.priority = ActivityPriority::urgent;
    a.progress = 0.4;
    a.started_at = 10;
    a.ends_at = 20;
    // One action has a url and no dismissal, the other the reverse, so between them both optional
    // keys are seen written and left out.
    a.actions = {Action{"open", "Open", "https://x.test/a", false}, make_action("stop", "Stop", true)};
    a.media = Media{"A", "B", "data:image/png;base64,AA==", true, 5, 9, "Player"};
    a.expires_at = 30;
    return a;
}

// Whole strings are compared because key order is part of the form: media comes before expires_at,
// and the two record times follow it.
TEST(ActivityWriter, Goldens) {
    EXPECT_EQ(activity_to_json(minimal_activity()),
              R"({"id":"a","source":"api","title":"Hi","template":"status","state":"active","priority":"normal",)"
              R"("created_at":1,"updated_at":2})");
    EXPECT_EQ(activity_to_json(full_activity()),
              R"({"id":"build-42","source":"ci","title":"Build","subtitle":"main","icon":"builtin:timer",)"
              R"("template":"progress","state":"warning","priority":"urgent","progress":0.4,"started_at":10,)"
              R"("ends_at":20,"actions":[{"id":"open","label":"Open","url":"https://x.test/a"},)"
              R"({"id":"stop","label":"Stop","dismiss":true}],"media":{"artist":"A","album":"B",)"
              R"("artwork":"data:image/png;base64,AA==","playing":true,"position_ms":5,"duration_ms":9,)"
              R"("app":"Player"},"expires_at":30,"created_at":1,"updated_at":2})");
}

// The third case carries url and dismiss together, which neither action of the filled activity
// does, and so fixes their order.
TEST(ActivityWriter, OmissionsOfActionsAndMedia) {
    struct Case { Action action; const char* json; };
    const Case cases[] = {
        {make_action("ok", "OK", false), R"({"id":"ok","label":"OK"})"},
        {make_action("ok", "OK", true), R"({"id":"ok","label":"OK","dismiss":true})"},
        {Action{"go", "Go", "http://a", true}, R"({"id":"go","label":"Go","url":"http://a","dismiss":true})"},
    };
    for (const auto& c : cases) {
        JsonWriter w;
        write_action(w, c.action);
        EXPECT_EQ(w.text(), c.json);
    }
    // playing has no absent state, so it is written even when false and a default Media becomes a
    // one-key object instead of {}.
    JsonWriter media;
    write_media(media, Media{});
    EXPECT_EQ(media.text(), R"({"playing":false})");

    Activity a = minimal_activity();
    a.actions.clear();
    // A whole number keeps its fraction as 1.0. The comma in the searched text closes the number,
    // so a bare 1 or 1.05 would not match.
    a.progress = 1.0;
    EXPECT_EQ(activity_to_json(a).find("actions"), std::string::npos);
    EXPECT_NE(activity_to_json(a).find(R"("progress":1.0,)"), std::string::npos);
}

// The list and the update event are compared with text built by activity_to_json, not with
// literals, so a second, diverging form of an activity in either place would fail.
TEST(ActivityWriter, ListsEventsAndOneFormEverywhere) {
    EXPECT_EQ(activities_to_json({}), "[]");
    const std::vector<Activity> list{minimal_activity(), full_activity()};
    const std::string listed = activities_to_json(list);
    EXPECT_EQ(listed, "[" + activity_to_json(list[0]) + "," + activity_to_json(list[1]) + "]");

    EXPECT_EQ(server_event_to_json(ActivityUpdated{minimal_activity()}),
              R"({"type":"activity.updated","activity":)" + activity_to_json(minimal_activity()) + "}");
    EXPECT_EQ(server_event_to_json(ActivityRemoved{"a", RemovalReason::evicted}),
              R"({"type":"activity.removed","id":"a","reason":"evicted"})");
    // Without a revision the key is left out altogether, not written as null.
    EXPECT_EQ(server_event_to_json(ActionInvoked{"a", "allow", "pivra.agent", std::nullopt}),
              R"({"type":"action.invoked","activity_id":"a","action_id":"allow","source":"pivra.agent"})");
    // The revision pressed follows the fields that agents' hooks and scripts read.
    EXPECT_EQ(server_event_to_json(ActionInvoked{"a", "allow", "pivra.agent", 12}),
              R"({"type":"action.invoked","activity_id":"a","action_id":"allow","source":"pivra.agent","revision":12})");
}

TEST(ActivityWriter, RevisionLastAndOnlyFromAStore) {
    Activity a = minimal_activity();
    // Searching the whole text works because no value in the minimal activity contains this word.
    EXPECT_EQ(activity_to_json(a).find("revision"), std::string::npos);
    a.revision = 7;
    const std::string json = activity_to_json(a);
    EXPECT_TRUE(json.ends_with(R"(,"revision":7})")) << json;
    // Reading back shows that revision is a key read_activity keeps; if it were skipped as
    // unknown, the comparison with a would fail.
    auto back = read_json(json, read_activity);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(*back, a);
}

// Strings may hold bytes that are not UTF-8, quotes, line breaks and NUL. Invalid bytes become
// U+FFFD, written as ef bf bd, and the others are escaped, so the closing parse must succeed.
TEST(ActivityWriter, TextFromOutsideNeverBreaksTheOutput) {
    Activity a = minimal_activity();
    a.title = "bad \xff\xfe name \"quoted\"\n";
    // The length 4 is needed: built from the pointer alone, the string would stop before the NUL
    // and its escape would go untested.
    a.subtitle = std::string("nul\0", 4);
    const std::string json = activity_to_json(a);
    EXPECT_NE(json.find("\"title\":\"bad \xef\xbf\xbd"), std::string::npos) << json;
    EXPECT_NE(json.find(R"(name \"quoted\"\n")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("subtitle":"nul\u0000")"), std::string::npos) << json;
    EXPECT_TRUE(parse_json(json).ok());
}

// Columns point at the last character of the offending key or scalar: in {"title":"x","foo":1} the
// key foo ends at column 18, so it is refused before its value is reached. A wrong container is
// reported just before its bracket: for "media":[] that is column 21, the colon, and for a bare []
// it is column 0.
TEST(ActivityInputReader, RefusalsUseTheReaderTexts) {
    struct Case { const char* body; const char* error; const char* path; };
    const Case cases[] = {
        {"{}", "missing field `title` at line 1 column 2", ""},
        {R"({"title":"x","foo":1})",
         "unknown field `foo`, expected one of `id`, `source`, `title`, `subtitle`, `icon`, `template`, `state`, "
         "`priority`, `progress`, `started_at`, `ends_at`, `actions`, `media`, `ttl` at line 1 column 18", ""},
        {R"({"title":"a","title":"b"})", "duplicate field `title` at line 1 column 20", ""},
        {R"({"title":5})", "invalid type: integer `5`, expected a string at line 1 column 10", "title"},
        {R"({"title":"x","priority":"Urgent"})",
         "unknown variant `Urgent`, expected one of `low`, `normal`, `high`, `urgent` at line 1 column 32", "priority"},
        {R"({"title":"x","state":1})", "expected value at line 1 column 22", "state"},
        {R"({"title":"x","started_at":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 28",
         "started_at"},
        {R"({"title":"x","ends_at":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 26",
         "ends_at"},
        {R"({"title":"x","progress":"half"})", "invalid type: string \"half\", expected f64 at line 1 column 30",
         "progress"},
        {R"({"title":"x","actions":{}})", "invalid type: map, expected a sequence at line 1 column 23", "actions"},
        {R"({"title":"x","actions":["a"]})", "invalid type: string \"a\", expected struct Action at line 1 column 27",
         "actions[0]"},
        {R"({"title":"x","actions":[{"label":"A"}]})", "missing field `id` at line 1 column 37", "actions[0]"},
        {R"({"title":"x","actions":[{"id":"a","label":"A","extra":1}]})",
         "unknown field `extra`, expected one of `id`, `label`, `url`, `dismiss` at line 1 column 53", "actions[0]"},
        {R"({"title":"x","actions":[{"id":"a","label":"A","dismiss":null}]})",
         "invalid type: null, expected a boolean at line 1 column 60", "actions[0].dismiss"},
        {R"({"title":"x","media":[]})", "invalid type: sequence, expected struct Media at line 1 column 21", "media"},
        {R"({"title":"x","media":{"playing":true,"volume":3}})",
         "unknown field `volume`, expected one of `artist`, `album`, `artwork`, `playing`, `position_ms`, "
         "`duration_ms`, `app` at line 1 column 45", "media"},
        {"[]", "invalid type: sequence, expected struct ActivityInput at line 1 column 0", ""},
        {R"({"title":"x"} x)", "trailing characters at line 1 column 15", ""},
        {R"({"title":"x")", "EOF while parsing an object at line 1 column 12", ""},
    };
    for (const auto& c : cases) {
        const auto result = parse_activity_input(c.body);
        // ASSERT ends the test here, because error() below is only meaningful for a result that
        // failed.
        ASSERT_FALSE(result.ok()) << c.body;
        EXPECT_EQ(result.error().text(), c.error) << c.body;
        // The path is kept apart from the text. It names the value's place, such as
        // actions[0].dismiss, and is empty for errors of the top-level object or of the syntax.
        EXPECT_EQ(result.error().path, c.path) << c.body;
    }
}

// Null leaves an optional empty, as if the key were not there. An integer is taken where a double
// is wanted, so 1 reads as 1.0, and a variant may also come as a one-key object: {"high":null}
// means the same as "high".
TEST(ActivityInputReader, NullIsAbsenceAndNumbersWiden) {
    const auto input = parse_activity_input(
        R"({"title":"T","actions":null,"subtitle":null,"template":null,"media":null,"progress":1,"ttl":8,)"
        R"("priority":{"high":null},"state":"success","started_at":0})");
    ASSERT_TRUE(input.ok()) << input.error().text();
    EXPECT_EQ(input->title, "T");
    EXPECT_FALSE(input->actions);
    EXPECT_FALSE(input->subtitle);
    EXPECT_FALSE(input->template_);
    EXPECT_FALSE(input->media);
    EXPECT_EQ(input->progress, 1.0);
    EXPECT_EQ(input->ttl, 8.0);
    EXPECT_EQ(input->priority, ActivityPriority::high);
    EXPECT_EQ(input->state, ActivityState::success);
    // Zero is a given time, not an absent one; an empty optional would not compare equal to 0u.
    EXPECT_EQ(input->started_at, 0u);

    const auto with_actions = parse_activity_input(
        R"({"title":"T","actions":[{"id":"a","label":"A"},{"id":"b","label":"B","url":null,"dismiss":true}],)"
        R"("media":{}})");
    ASSERT_TRUE(with_actions.ok()) << with_actions.error().text();
    // A null url reads as no url, so b equals an action that never had one.
    EXPECT_EQ(*with_actions->actions, (std::vector<Action>{make_action("a", "A", false), make_action("b", "B", true)}));
    // An empty object is a present media with playing false, while null gives no media.
    EXPECT_EQ(with_actions->media, Media{});
}

// A clearable field is an optional inside an optional. The outer one is empty when the key is
// absent (progress here), the inner one when the key is null (subtitle), and both are filled for a
// new value (icon). Merging the first two states would make clearing impossible or wipe fields the
// body never named.
TEST(ActivityPatchReader, ThreeStatesAndRefusals) {
    const auto cleared = parse_activity_patch(
        R"({"subtitle":null,"title":null,"ttl":null,"media":null,"actions":null,"started_at":null,"icon":"x"})");
    ASSERT_TRUE(cleared.ok()) << cleared.error().text();
    ASSERT_TRUE(cleared->subtitle.has_value());
    EXPECT_FALSE(cleared->subtitle->has_value());
    // A title cannot be cleared, so null counts as no change; actions below follow the same rule.
    EXPECT_FALSE(cleared->title.has_value());
    ASSERT_TRUE(cleared->ttl.has_value());
    EXPECT_FALSE(cleared->ttl->has_value());
    ASSERT_TRUE(cleared->media.has_value());
    EXPECT_FALSE(cleared->media->has_value());
    EXPECT_FALSE(cleared->actions.has_value());
    ASSERT_TRUE(cleared->started_at.has_value());
    EXPECT_FALSE(cleared->started_at->has_value());
    EXPECT_EQ(cleared->icon, std::optional<std::string>("x"));
    EXPECT_FALSE(cleared->progress.has_value());

    const auto empty = parse_activity_patch("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, ActivityPatch{});

    // id and source are not patch keys, so a patch cannot rename an activity or move it to another
    // source.
    EXPECT_EQ(parse_activity_patch(R"({"id":"x"})").error().text(),
              "unknown field `id`, expected one of `title`, `subtitle`, `icon`, `template`, `state`, `priority`, "
              "`progress`, `started_at`, `ends_at`, `actions`, `media`, `ttl` at line 1 column 5");
    // The 24 characters end just after the comma and space; the key list that follows is checked
    // in full by the case above.
    EXPECT_EQ(parse_activity_patch(R"({"source":"x"})").error().message.substr(0, 24), "unknown field `source`, ");
    EXPECT_EQ(parse_activity_patch("7").error().text(),
              "invalid type: integer `7`, expected struct ActivityPatch at line 1 column 1");
}

// Writer and reader must agree on each key set here: a field that one of them dropped would make
// the filled activity compare unequal.
TEST(ActivityReader, WrittenActivitiesReadBackUnchanged) {
    for (const Activity& a : {minimal_activity(), full_activity()}) {
        const auto back = read_json(activity_to_json(a), read_activity);
        ASSERT_TRUE(back.ok()) << back.error().text();
        EXPECT_EQ(*back, a);
    }
}

// Values are checked as they are met, missing keys only at the closing brace. The Active case also
// lacks both record times, yet reports the bad variant; with good values, updated_at is missed at
// column 104, the brace. Null actions are refused here, although the input reader takes them as
// absence.
TEST(ActivityReader, SkipsUnknownTopLevelKeysButNotInsideActionsOrMedia) {
    struct Case { const char* body; const char* error; };
    const Case cases[] = {
        {R"({"source":"s","title":"t"})", "missing field `id` at line 1 column 26"},
        {R"({"id":"a","source":"s","title":"t","template":"status","state":"active","priority":"low","created_at":1})",
         "missing field `updated_at` at line 1 column 104"},
        {R"({"id":"a","source":"s","title":"t","template":"status","state":"Active","priority":"low"})",
         "unknown variant `Active`, expected one of `active`, `success`, `warning`, `error`, `info` at line 1 column 71"},
        {R"({"id":"a","actions":null})", "invalid type: null, expected a sequence at line 1 column 24"},
        {R"({"id":"a","actions":[{"id":"x","label":"X","more":1}]})",
         "unknown field `more`, expected one of `id`, `label`, `url`, `dismiss` at line 1 column 49"},
        {R"({"id":"a","created_at":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 26"},
    };
    for (const auto& c : cases) {
        const auto result = read_json(c.body, read_activity);
        ASSERT_FALSE(result.ok()) << c.body;
        EXPECT_EQ(result.error().text(), c.error) << c.body;
    }
    // The unknown x holds an array, so skipping must pass over a whole nested value and still read
    // the created_at after it.
    const auto extra = read_json(
        R"({"id":"a","source":"s","title":"t","template":"level","state":"info","priority":"high","x":[1],)"
        R"("created_at":1,"updated_at":2})",
        read_activity);
    ASSERT_TRUE(extra.ok()) << extra.error().text();
    EXPECT_TRUE(extra->actions.empty());
    EXPECT_EQ(extra->template_, ActivityTemplate::level);
}

} // namespace
} // namespace pivra
