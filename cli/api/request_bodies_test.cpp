/*
 * Compares whole request bodies as exact strings, so a change in key order, spacing, number form
 * or escaping fails a test. The activity tests are tables of a case name, a record and the
 * expected text, run through one loop each. Two smaller tests cover the body that starts a focus
 * session and the word for each template.
 */
#include "cli/api/request_bodies.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "cli/api/focus_model.h"

namespace pivra::cli {
namespace {

// Core's records have no member initializers, so tests fill them by hand.
ActivityInput input_with(const std::function<void(ActivityInput&)>& fill) {
  ActivityInput input;
  fill(input);
  return input;
}
// A field that the callback leaves alone stays unset, so its key must be missing from the expected
// body.
ActivityPatch patch_with(const std::function<void(ActivityPatch&)>& fill) {
  ActivityPatch patch;
  fill(patch);
  return patch;
}

TEST(ActivityInputBody, KeysOrderOmissionsAndNumbers) {
  struct Case {
    const char* name;
    ActivityInput input;
    const char* body;
  } cases[] = {
      {"title only", input_with([](auto& i) { i.title = "Build"; }), R"({"title":"Build"})"},
      {"empty action list is still written", input_with([](auto& i) { i.title = "x"; i.actions = std::vector<Action>{}; }),
       R"({"title":"x","actions":[]})"},
      {"every key in order",
       ActivityInput{.id = "b-1",
                     .source = "cli",
                     .title = "T",
                     .subtitle = "s",
                     .icon = "builtin:timer",
                     .template_ = ActivityTemplate::countdown,
                     .state = ActivityState::warning,
                     .priority = ActivityPriority::urgent,
                     .progress = 0.4,
                     .started_at = 5,
                     .ends_at = 6,
                     .actions = std::vector<Action>{Action{"open", "Open", "https://x/", true}, Action{"ok", "OK", {}, false}},
                     .media = Media{},
                     .ttl = 8.0},
       R"({"id":"b-1","source":"cli","title":"T","subtitle":"s","icon":"builtin:timer","template":"countdown",)"
       R"("state":"warning","priority":"urgent","progress":0.4,"started_at":5,"ends_at":6,)"
       R"("actions":[{"id":"open","label":"Open","url":"https://x/","dismiss":true},{"id":"ok","label":"OK"}],)"
       R"("media":{"playing":false},"ttl":8.0})"},
      {"float forms", input_with([](auto& i) { i.title = "f"; i.progress = 1.0; i.ttl = 1.5; }), R"({"title":"f","progress":1.0,"ttl":1.5})"},
      {"large and tiny floats", input_with([](auto& i) { i.title = "f"; i.progress = 1e-7; i.ttl = 1e16; }),
       R"({"title":"f","progress":1e-7,"ttl":1e16})"},
      {"not finite is null", input_with([](auto& i) { i.title = "n"; i.progress = std::numeric_limits<double>::quiet_NaN(); }),
       R"({"title":"n","progress":null})"},
      {"string escapes", input_with([](auto& i) { i.title = "a\"b\\c/d\n\t\x01\u00e9"; }),
       "{\"title\":\"a\\\"b\\\\c/d\\n\\t\\u0001\u00e9\"}"},
  };
  for (const auto& c : cases) {
    // All cases share one EXPECT line, so the trace is what names the failing one; the loop goes
    // on after a failure.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_activity_input_json(c.input), c.body);
  }
}

// Assigning a typed empty optional, such as std::optional<double>{}, marks the field as touched
// with nothing in it, and this gives null. Fields not assigned are absent from the body. The
// "every key" case mixes both forms: icon and media are cleared, while an empty action list gives
// [] and not null.
TEST(ActivityPatchBody, LeftOutNullOrValue) {
  struct Case {
    const char* name;
    ActivityPatch patch;
    const char* body;
  } cases[] = {
      {"nothing set", ActivityPatch{}, "{}"},
      {"clearing the subtitle", patch_with([](auto& p) { p.subtitle = std::optional<std::string>{}; }), R"({"subtitle":null})"},
      {"what done sends",
       patch_with([](auto& p) { p.template_ = ActivityTemplate::status; p.state = ActivityState::success; p.progress = std::optional<double>{}; p.started_at = std::optional<std::uint64_t>{}; p.ttl = std::optional<double>{8.0}; }),
       R"({"template":"status","state":"success","progress":null,"started_at":null,"ttl":8.0})"},
      {"every key in order",
       patch_with([](auto& p) { p.title = "t"; p.subtitle = std::optional<std::string>{"s"}; p.icon = std::optional<std::string>{}; p.template_ = ActivityTemplate::level; p.state = ActivityState::info; p.priority = ActivityPriority::low; p.progress = std::optional<double>{0.3}; p.started_at = std::optional<std::uint64_t>{1}; p.ends_at = std::optional<std::uint64_t>{2}; p.actions = std::vector<Action>{}; p.media = std::optional<Media>{}; p.ttl = std::optional<double>{60.0}; }),
       R"({"title":"t","subtitle":"s","icon":null,"template":"level","state":"info","priority":"low","progress":0.3,)"
       R"("started_at":1,"ends_at":2,"actions":[],"media":null,"ttl":60.0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_activity_patch_json(c.patch), c.body);
  }
}

TEST(FocusStartBody, EachKeyOnlyWhenSet) {
  // An empty record must give {} and not keys with null or zero values.
  EXPECT_EQ(write_focus_start_json({}), "{}");
  EXPECT_EQ(write_focus_start_json({25, "Write", SessionKind::break_}), R"({"minutes":25,"label":"Write","kind":"break"})");
}

TEST(TemplateWord, EveryTemplate) {
  JsonWriter out;
  out.begin_array();
  // The bound is written by hand, so a seventh template needs a change here and in the expected
  // list. The array lets one writer collect all the words for a single comparison.
  for (int t = 0; t < 6; ++t) write_template_json(out, static_cast<ActivityTemplate>(t));
  out.end_array();
  EXPECT_EQ(out.text(), R"(["status","progress","countdown","media","level","alert"])");
}

} // namespace
} // namespace pivra::cli
