/*
 * These tests pin down the focus records' rules: which JSON texts the readers accept, the exact
 * bytes the writers produce, how sessions end and count, and how labels are cleaned. Most are
 * tables of named cases run through one function, with the case name or label put in the failure
 * message. The JSON texts go in through read_json together with a record reader, so both
 * whole-text faults and shape faults are covered. The session rules are called directly on values,
 * with the time passed in as a plain number, so no clock is involved.
 */
#include <gtest/gtest.h>

#include "core/focus/focus_json.h"
#include "core/focus/focus_label.h"
#include "core/focus/session_rules.h"

namespace pivra {
namespace {

// An expected value means the text must read and match on every field, since FocusSession's
// operator== is defaulted; nullopt means it must be refused. The accepted rows also show what the
// reader does not check: an empty label and an end only 4 ms after the start both pass.
TEST(FocusJson, SessionFileReadsStrictly) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<FocusSession> expected;  // none: unreadable
  };
  const Case cases[] = {
      {"all keys", R"({"kind":"focus","label":"Write","started_at":1000,"ends_at":61000,"distractions":2})",
       FocusSession{SessionKind::focus, "Write", 1000, 61000, 2}},
      {"keys in another order, unknown key skipped",
       R"({"ends_at":9,"extra":[1,{"a":null}],"started_at":5,"label":"","kind":"break"})",
       FocusSession{SessionKind::break_, "", 5, 9, 0}},
      {"no distractions", R"({"kind":"focus","label":"x","started_at":1,"ends_at":2})",
       FocusSession{SessionKind::focus, "x", 1, 2, 0}},
      {"no label", R"({"kind":"focus","started_at":1,"ends_at":2})", std::nullopt},
      {"no kind", R"({"label":"x","started_at":1,"ends_at":2})", std::nullopt},
      {"kind with a capital", R"({"kind":"Focus","label":"x","started_at":1,"ends_at":2})", std::nullopt},
      {"key given twice", R"({"kind":"focus","label":"x","label":"y","started_at":1,"ends_at":2})", std::nullopt},
      {"start past 64 bits", R"({"kind":"focus","label":"x","started_at":18446744073709551616,"ends_at":2})",
       std::nullopt},
      {"negative start", R"({"kind":"focus","label":"x","started_at":-1,"ends_at":2})", std::nullopt},
      {"fractional end", R"({"kind":"focus","label":"x","started_at":1,"ends_at":2.5})", std::nullopt},
      {"distractions past 32 bits",
       R"({"kind":"focus","label":"x","started_at":1,"ends_at":2,"distractions":4294967296})", std::nullopt},
      {"null distractions", R"({"kind":"focus","label":"x","started_at":1,"ends_at":2,"distractions":null})",
       std::nullopt},
      {"a second value", R"({"kind":"focus","label":"x","started_at":1,"ends_at":2} {})", std::nullopt},
      {"cut short", R"({"kind":"focus","label":"x","started_at":1,)", std::nullopt},
      {"not an object", R"(["focus","x",1,2])", std::nullopt},
  };
  for (const Case& c : cases) {
    // read_json takes the whole text, which is why the row with a trailing {} fails although its
    // first object is a good session.
    auto read = read_json(c.text, read_focus_session);
    if (c.expected) {
      // ASSERT rather than EXPECT, because the next line dereferences the result and must not run
      // when reading failed.
      ASSERT_TRUE(read) << c.name << ": " << read.error().text();
      EXPECT_EQ(*read, *c.expected) << c.name;
    } else {
      EXPECT_FALSE(read) << c.name;
    }
  }
}

TEST(FocusJson, DayFileReadsStrictly) {
  // A complete record with all six keys, so the row that embeds it tests only the order of the
  // day's keys.
  const std::string record = R"({"label":"Deep","started_at":10,"ended_at":70,"planned_ms":90,"completed":false,"distractions":1})";
  struct Case {
    const char* name;
    // An owning string, unlike the session table's pointer: one row is joined at run time from
    // `record`, and a pointer into that temporary would dangle.
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"empty object", "{}", true},
      {"keys in any order", R"({"sessions":[)" + record + R"(],"apps":{"b":1,"a":2},"date":"2026-03-09"})", true},
      {"unknown key", R"({"date":"2026-03-09","notes":"x"})", true},
      {"negative time", R"({"apps":{"a":-1}})", false},
      {"fractional time", R"({"apps":{"a":1.5}})", false},
      {"time past 64 bits", R"({"apps":{"a":18446744073709551616}})", false},
      {"apps not an object", R"({"apps":[]})", false},
      {"date not a text", R"({"date":20260309})", false},
      {"key given twice", R"({"apps":{},"apps":{}})", false},
      {"record without completed",
       R"({"sessions":[{"label":"x","started_at":1,"ended_at":2,"planned_ms":1,"distractions":0}]})", false},
      {"record given a key twice", R"({"sessions":[{"label":"x","label":"y","started_at":1,"ended_at":2,)"
                                   R"("planned_ms":1,"completed":true,"distractions":0}]})",
       false},
      {"a second value", "{} {}", false},
      {"truncated", R"({"apps":{"a":1)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_json(c.text, read_day_usage).ok(), c.readable) << c.name;
  }
  // Repeats are judged by level: "apps" itself given twice is refused in the table above, while an
  // application name repeated inside it is data and the later 5 replaces the 1.
  auto day = read_json(R"({"apps":{"a":1,"a":5}})", read_day_usage);
  ASSERT_TRUE(day);
  EXPECT_EQ(day->apps.at("a"), 5u) << "an application named twice keeps its later time";
}

TEST(FocusJson, WritersAreCompactInFieldOrder) {
  DayUsage day;
  day.date = "2026-03-09";
  // The literal is split after \x89 because a hex escape takes in every hex digit that follows,
  // and the d of "diteur" is one. The entries stand out of order here, so the expected text proves
  // that the map sorts them.
  day.apps = {{"\xC3\x89" "diteur", 5}, {"Zed", 7}, {"alpha", 1}};  // byte order: "Zed" < "alpha" < "Éditeur"
  day.sessions.push_back(FocusRecord{"Say \"hi\"", 10, 70, 90, true, 0});
  EXPECT_EQ(day_usage_to_json(day),
            "{\"date\":\"2026-03-09\",\"apps\":{\"Zed\":7,\"alpha\":1,\"\xC3\x89" "diteur\":5},"
            R"("sessions":[{"label":"Say \"hi\"","started_at":10,"ended_at":70,"planned_ms":90,"completed":true,)"
            R"("distractions":0}]})");
  // An empty day still writes all its keys, with {} and [] rather than leaving them out.
  EXPECT_EQ(day_usage_to_json(DayUsage{"2026-03-10", {}, {}}), R"({"date":"2026-03-10","apps":{},"sessions":[]})");
  EXPECT_EQ(focus_session_to_json(FocusSession{SessionKind::break_, "Break", 1, 2, 0}),
            R"({"kind":"break","label":"Break","started_at":1,"ends_at":2,"distractions":0})");

  // The writers' output reads back as the same record.
  auto back = read_json(day_usage_to_json(day), read_day_usage);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, day);
}

TEST(FocusStatus, NullSessionAndTodaysTotals) {
  // With nothing running the key stays and holds null, so the object has the same three keys in
  // both states.
  EXPECT_EQ(focus_status_to_json(focus_status({}, std::nullopt)),
            R"({"session":null,"focused_today_ms":0,"sessions_today":0})");
  // The first record gives 1,501,000 - 1,000 = 1,500,000 ms and the second 90,000 ms, together
  // 1,590,000. The third adds no time but is still counted, hence three sessions.
  const std::vector<FocusRecord> today{
      {"a", 1'000, 1'501'000, 1'500'000, true, 0},
      {"b", 2'000'000, 2'090'000, 1'500'000, false, 2},
      {"odd", 500, 100, 0, false, 0},  // ends before it starts: adds nothing
  };
  // The running session is passed through into the reply and adds neither time nor count to
  // today's totals.
  const FocusSession running{SessionKind::focus, "c", 3'000'000, 4'000'000, 1};
  const FocusStatus status = focus_status(today, running);
  EXPECT_EQ(status.sessions_today, 3u);
  EXPECT_EQ(status.focused_today_ms, 1'590'000u);
  EXPECT_EQ(focus_status_to_json(status),
            R"({"session":{"kind":"focus","label":"c","started_at":3000000,"ends_at":4000000,"distractions":1},)"
            R"("focused_today_ms":1590000,"sessions_today":3})");
}

TEST(SessionRules, EndingFinishingAndCounting) {
  // Planned span 1,600,000 - 100,000 = 1,500,000 ms, the figure the planned_ms checks below rely
  // on.
  const FocusSession focus{SessionKind::focus, "Write", 100'000, 1'600'000, 2};
  const FocusSession rest{SessionKind::break_, "Break", 100'000, 400'000, 0};

  struct EndCase {
    const char* name;
    std::optional<FocusSession> slot;
    std::uint64_t now;
    std::optional<std::uint64_t> kept_ms;  // none: no record
  };
  // The first two rows sit on either side of the one-minute limit: 159,999 - 100,000 = 59,999 ms
  // is dropped, 60,000 ms is kept. In the third, `now` lies far past the end and is cut back to
  // 1,600,000.
  const EndCase ends[] = {
      {"59,999 ms in", focus, 159'999, std::nullopt},
      {"exactly a minute in", focus, 160'000, 60'000},
      {"after its planned end: counted up to the end", focus, 9'000'000, 1'500'000},
      {"a break", rest, 300'000, std::nullopt},
      {"nothing runs", std::nullopt, 300'000, std::nullopt},
  };
  // Each case is copied because end_focus_session empties the slot it is given and the table is
  // const.
  for (EndCase c : ends) {
    std::optional<FocusRecord> record = end_focus_session(c.slot, c.now);
    EXPECT_FALSE(c.slot) << c.name << ": the slot is empty afterwards";
    ASSERT_EQ(record.has_value(), c.kept_ms.has_value()) << c.name;
    // Rows without a record end here, after the slot check, since the lines below dereference it.
    if (!record) continue;
    EXPECT_EQ(record->ended_at - record->started_at, *c.kept_ms) << c.name;
    EXPECT_FALSE(record->completed) << c.name;
    EXPECT_EQ(record->planned_ms, 1'500'000u) << c.name;
    EXPECT_EQ(record->distractions, 2u) << c.name;
  }

  // A time before the start is raised to started_at, giving a record of zero length. The
  // one-minute minimum belongs to end_focus_session, so this function still returns the record.
  EXPECT_EQ(finish_focus_session(focus, 5, true), (FocusRecord{"Write", 100'000, 100'000, 1'500'000, true, 2}));
  EXPECT_EQ(finish_focus_session(focus, 2'000'000, true).ended_at, 1'600'000u);

  std::optional<FocusSession> slot = focus;
  std::optional<FocusSession> counted = count_distraction(slot);
  // The count must show both in the returned copy and in the slot itself, so the two are checked
  // separately.
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->distractions, 3u);
  EXPECT_EQ(slot->distractions, 3u);
  std::optional<FocusSession> break_slot = rest;
  EXPECT_FALSE(count_distraction(break_slot));
  // Comparing the whole session proves that a refused count left the break untouched, not just
  // that nothing was returned.
  EXPECT_EQ(break_slot, rest);
  std::optional<FocusSession> empty;
  EXPECT_FALSE(count_distraction(empty));
  EXPECT_FALSE(empty);
}

TEST(CleanFocusLabel, TrimsDropsControlsAndCuts) {
  // Sixty characters but 120 bytes, so a limit that counted bytes would cut this label in half.
  const std::string sixty_multibyte = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\xC3\xA9";  // é
    return s;
  }();
  struct Case {
    std::optional<std::string> label;
    SessionKind kind;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, SessionKind::focus, "Focus"},
      {std::nullopt, SessionKind::break_, "Break"},
      {"   ", SessionKind::focus, "Focus"},
      {"\xE2\x80\x83 ", SessionKind::break_, "Break"},  // em space
      {"  Deep work  ", SessionKind::focus, "Deep work"},
      {"Deep\twork", SessionKind::focus, "Deepwork"},  // a tab is a control character
      {"\x01 lead", SessionKind::focus, " lead"},      // no second trim
      {"bell\x07\xC2\x85", SessionKind::focus, "bell"}, // U+0085 is a control character too
      {"\x1b", SessionKind::focus, "Focus"},
      {std::string(61, 'a'), SessionKind::focus, std::string(60, 'a')},
      {sixty_multibyte, SessionKind::focus, sixty_multibyte},
      {sixty_multibyte + "x", SessionKind::focus, sixty_multibyte},
      {std::string("bad \xFF byte"), SessionKind::focus, "bad \xEF\xBF\xBD byte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean_focus_label(c.label, c.kind), c.expected) << c.label.value_or("<none>");
  }
}

} // namespace
} // namespace pivra
