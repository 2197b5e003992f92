/*
 * Checks the typed values, the derived template and the exact error texts that the activity
 * options lead to, without a running application. Most cases are tables: each row fills in a
 * Fields object or a list of texts, calls the function and compares the whole result.
 * Time-dependent results are compared with a fixed instant that is passed in.
 */
#include "cli/commands/activity_fields.h"

#include <functional>

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

// Passed in place of the default now_ms(), so that start and end times can be compared exactly.
constexpr std::uint64_t kNow = 1'700'000'000'000;

// Starts from empty Fields, so a case names just the options it is about.
Fields with(const std::function<void(Fields&)>& fill) {
  Fields fields;
  fill(fields);
  return fields;
}

TEST(BuildActivityFields, ProgressForms) {
  // The rows pin where a bare number stops being a share and becomes a percentage: "1" is the
  // whole, while "1.5" is 1.5 percent, 0.015. With a percent sign even "1%" is 0.01. Spaces around
  // the number and the sign are accepted.
  struct Case {
    const char* typed;
    double progress;
  } cases[] = {{"0.4", 0.4},  {"40", 0.4},  {"40%", 0.4},     {" 40 % ", 0.4}, {"1", 1.0},  {"1%", 0.01},
               {"1.5", 0.015}, {"0", 0.0},  {"100", 1.0},    {".5", 0.5},    {"5.", 0.05}, {"4E1", 0.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto fields = build_activity_fields(with([&](Fields& f) { f.progress = c.typed; }), kNow);
    ASSERT_TRUE(fields.ok()) << fields.error().message;
    EXPECT_DOUBLE_EQ(*fields->progress, c.progress);
    EXPECT_EQ(fields->template_, ActivityTemplate::progress);
  }
}

TEST(BuildActivityFields, RefusedValuesAndTheirMessages) {
  // Messages are compared in full. "NaN" is read as a number and then fails the range, unlike
  // "abc", which is no number. "7d1ms" is one millisecond over the limit, so it shows that 7d
  // itself is the last accepted length.
  struct Case {
    const char* name;
    Fields fields;
    const char* message;
  } cases[] = {
      {"not a number", with([](Fields& f) { f.progress = "abc"; }), "invalid progress 'abc'"},
      {"two percent signs", with([](Fields& f) { f.progress = "40%%"; }), "invalid progress '40%%'"},
      {"empty", with([](Fields& f) { f.progress = ""; }), "invalid progress ''"},
      {"above a whole", with([](Fields& f) { f.progress = "150"; }), "progress '150' is out of range"},
      {"negative", with([](Fields& f) { f.progress = "-0.5"; }), "progress '-0.5' is out of range"},
      {"above a hundred percent", with([](Fields& f) { f.progress = "101%"; }), "progress '101%' is out of range"},
      {"not a number at all", with([](Fields& f) { f.progress = "NaN"; }), "progress 'NaN' is out of range"},
      {"countdown", with([](Fields& f) { f.countdown = "soon"; }), "'soon' is not a valid duration"},
      {"ttl", with([](Fields& f) { f.ttl = "5x"; }), "unknown unit 'x' in '5x'"},
      // The application keeps a card for more than nothing and at most seven days.
      {"ttl of nothing", with([](Fields& f) { f.ttl = "0"; }),
       "--ttl must be longer than 0 and at most 7d (604800s), not '0'"},
      {"ttl over a week", with([](Fields& f) { f.ttl = "7d1ms"; }),
       "--ttl must be longer than 0 and at most 7d (604800s), not '7d1ms'"},
      {"action without label", with([](Fields& f) { f.actions = {"OK", "  =https://x"}; }),
       "action '  =https://x' needs a label"},
      {"an earlier field hides later errors",
       with([](Fields& f) {
         // Both values are wrong; progress is checked first, so its message is the one returned.
         f.progress = "abc";
         f.countdown = "soon";
       }),
       "invalid progress 'abc'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fields = build_activity_fields(c.fields, kNow);
    ASSERT_FALSE(fields.ok());
    EXPECT_EQ(fields.error().message, c.message);
  }
}

TEST(BuildActivityFields, DerivedTemplateTimesAndTtl) {
  // The countdown template replaces the one from progress, but the progress value stays. 5m is
  // 300000 ms, added to kNow.
  auto both = build_activity_fields(with([](Fields& f) {
                                      f.progress = "50";
                                      f.countdown = "5m";
                                    }),
                                    kNow);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->template_, ActivityTemplate::countdown);
  EXPECT_EQ(both->progress, 0.5);
  EXPECT_EQ(both->ends_at, kNow + 300000);

  auto chosen = build_activity_fields(with([](Fields& f) {
                                        f.progress = "50";
                                        f.countdown = "5m";
                                        // A template given by the user beats both derived ones.
                                        f.template_ = ActivityTemplate::level;
                                      }),
                                      kNow);
  EXPECT_EQ(chosen->template_, ActivityTemplate::level);

  auto nothing = build_activity_fields(Fields{}, kNow);
  // Without options each field holds no value, the action list included: it is absent, not empty.
  EXPECT_EQ(*nothing, ActivityFields{});

  auto elapsed = build_activity_fields(with([](Fields& f) {
                                         f.elapsed = true;
                                         f.subtitle = "s";
                                         f.state = ActivityState::warning;
                                       }),
                                       kNow);
  EXPECT_EQ(elapsed->started_at, kNow);
  // --elapsed sets the start time but derives no template.
  EXPECT_EQ(elapsed->template_, std::nullopt);
  EXPECT_EQ(elapsed->subtitle, "s");
  EXPECT_EQ(elapsed->state, ActivityState::warning);

  // A ttl without a unit is in seconds, and the result is in seconds too, so "1.5s" and "1500ms"
  // must give the same 1.5. 7d is the upper end of the range and still accepted.
  for (auto [typed, seconds] : {std::pair{"90", 90.0}, {"1.5s", 1.5}, {"1500ms", 1.5}, {"1ms", 0.001}, {"7d", 604800.0}}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(build_activity_fields(with([&](Fields& f) { f.ttl = typed; }), kNow)->ttl, seconds);
  }
}

TEST(ParseActionArgs, IdsMadeFromLabels) {
  // The id rules by example: "Ja!  Nein" has three characters that are neither letter nor digit,
  // so three dashes in a row stay. In "Café 1" the two-byte letter gives one dash and the space
  // another. A label with nothing usable takes its place in the list, counted from 1, hence
  // "action-2". "Go=" gives an empty link, not a missing one, and "OK" with "ok" shows that equal
  // ids are left as they are.
  struct Case {
    std::vector<std::string> texts;
    std::vector<Action> actions;
  } cases[] = {
      {{"Open"}, {Action{"open", "Open", std::nullopt, true}}},
      {{"  Read me  =  https://example.com/a=b  "}, {Action{"read-me", "Read me", "https://example.com/a=b", true}}},
      {{"Ja!  Nein"}, {Action{"ja---nein", "Ja!  Nein", std::nullopt, true}}},
      {{"OK", "\xc3\xa9"}, {Action{"ok", "OK", std::nullopt, true}, Action{"action-2", "\xc3\xa9", std::nullopt, true}}},
      {{"Caf\xc3\xa9 1"}, {Action{"caf--1", "Caf\xc3\xa9 1", std::nullopt, true}}},
      {{"Go="}, {Action{"go", "Go", "", true}}},
      {{"OK", "ok"}, {Action{"ok", "OK", std::nullopt, true}, Action{"ok", "ok", std::nullopt, true}}},
      {{std::string(40, 'A')}, {Action{std::string(32, 'a'), std::string(40, 'A'), std::nullopt, true}}},
      {{"--Deploy now!--"}, {Action{"deploy-now", "--Deploy now!--", std::nullopt, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.front());
    auto actions = parse_action_args(c.texts);
    ASSERT_TRUE(actions.ok()) << actions.error().message;
    EXPECT_EQ(*actions, c.actions);
  }
  // A label that is empty after trimming is refused, whether or not a link follows, and the
  // message keeps the leading spaces.
  for (const char* text : {"", "=y", "   =y"}) {
    EXPECT_EQ(parse_action_args({text}).error().message, std::string("action '") + text + "' needs a label");
  }
}

} // namespace
} // namespace pivra::cli
