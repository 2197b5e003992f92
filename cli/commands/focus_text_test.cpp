/*
 * Pins the focus and usage texts as exact strings, along with the request chosen from the words
 * after `pivra focus`. request_of carries words through read_focus_words and, for a start,
 * write_focus_start_json, so each case covers both the choice and the body sent. The status
 * functions take the current time as an argument, which lets the tests use a fixed clock; the
 * longest report is compared with a golden file.
 */
#include "cli/commands/focus_text.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/api/focus_model.h"

namespace pivra::cli {
namespace {

// The request the words choose, as the application receives it: the body of
// the start, or the method alone.
std::string request_of(std::vector<std::string> words) {
  Result<FocusWords> read = read_focus_words(words);
  // An error is folded into the same kind of string as a request, so one table can hold both
  // outcomes; this has to return before *read is used.
  if (!read) return "error " + read.error().message;
  if (std::holds_alternative<FocusStop>(*read)) return "DELETE";
  if (std::holds_alternative<FocusShow>(*read)) return "GET";
  return "POST " + write_focus_start_json(std::get<FocusStartRequest>(*read));
}

TEST(FocusWords, ChooseTheRequest) {
  struct Case {
    std::vector<std::string> words;
    const char* request;
  };
  // "stop" is a DELETE when it stands alone, while "stop now" is a label. For "break soon extra"
  // the bad duration is reported, not the surplus word, so the duration has to be read before the
  // words are counted. A bare "25" is 25 seconds and becomes 1 minute.
  const Case cases[] = {
      {{}, R"(POST {"kind":"focus"})"},
      {{"stop"}, "DELETE"},
      {{"STOP"}, "DELETE"},
      {{"End"}, "DELETE"},
      {{"status"}, "GET"},
      {{"stop", "now"}, R"(POST {"label":"stop now","kind":"focus"})"},
      {{"break"}, R"(POST {"kind":"break"})"},
      {{"BREA\xE2\x84\xAA"}, R"(POST {"kind":"break"})"},  // the Kelvin sign lower-cases to k
      {{"break", "10m"}, R"(POST {"minutes":10,"kind":"break"})"},
      {{"break", "10m", "extra"}, "error a break takes one duration at most (pivra focus break [duration])"},
      {{"break", "soon", "extra"}, "error 'soon' is not a valid duration"},
      {{"25m", "Deep", "work"}, R"(POST {"minutes":25,"label":"Deep work","kind":"focus"})"},
      {{"Deep", "work"}, R"(POST {"label":"Deep work","kind":"focus"})"},
      {{"90s"}, R"(POST {"minutes":2,"kind":"focus"})"},
      {{"25"}, R"(POST {"minutes":1,"kind":"focus"})"},
      // A session of no time means nothing.
      {{"0"}, "error '0' is no time at all; give more than 0"},
      {{"break", "0s"}, "error '0s' is no time at all; give more than 0"},
      {{""}, R"(POST {"label":"","kind":"focus"})"},
      {{"", "x"}, R"(POST {"label":" x","kind":"focus"})"},
      {{"-5m", "x"}, "error '-5m' is not a valid duration"},
      {{"-5"}, "error '-5' is out of range"},
      {{"+5m"}, "error '+5m' is not a valid duration"},
      {{"-.5m"}, "error '-.5m' is not a valid duration"},
      {{"+90s", "x"}, "error '+90s' is not a valid duration"},
      {{"+5", "x"}, R"(POST {"minutes":1,"label":"x","kind":"focus"})"},
      {{"-", "x"}, R"(POST {"label":"- x","kind":"focus"})"},
      {{"-notes"}, R"(POST {"label":"-notes","kind":"focus"})"},
  };
  for (const Case& c : cases) {
    std::string words;
    // Brackets tell an empty word from no words when a case fails: {""} prints as [] and {} as
    // nothing.
    for (const auto& word : c.words) words += "[" + word + "]";
    EXPECT_EQ(request_of(c.words), c.request) << words;
  }
  // The duration's own message for a word that is not one.
  EXPECT_EQ(request_of({"break", "soon"}), "error " + focus_minutes("soon").error().message);
  EXPECT_EQ(request_of({"9 lives"}), "error " + focus_minutes("9 lives").error().message);
}

TEST(FocusWords, MinutesRoundUpAndHaveALimit) {
  // A whole minute gains nothing (60 s is 1), while any remainder adds one (61 s is 2, 1 ms is 1).
  EXPECT_EQ(focus_minutes("60s").value(), 1u);
  EXPECT_EQ(focus_minutes("61s").value(), 2u);
  EXPECT_EQ(focus_minutes("0").error().message, "'0' is no time at all; give more than 0");
  EXPECT_EQ(focus_minutes("1ms").value(), 1u);
  EXPECT_EQ(focus_minutes("1h30m").value(), 90u);
  // The largest 32-bit count passes; one more has to fail, since it would wrap to 0 in
  // std::uint32_t.
  EXPECT_EQ(focus_minutes("4294967295m").value(), 4294967295u);
  EXPECT_EQ(focus_minutes("4294967296m").error().message, "'4294967296m' is too long");
}

TEST(FocusStatusText, OneLineWithoutASessionTwoWithOne) {
  const std::uint64_t now = 1'000'000'000;
  FocusStatus idle{std::nullopt, 0, 0};
  EXPECT_EQ(render_focus_status(idle, now), "No focus session running. Today: <1m focused in 0 sessions.");

  // 1,499,000 ms left is 24m 59s, and 3,900,000 ms focused today is 65 minutes, shown as 1h 5m.
  FocusStatus focusing{FocusSession{SessionKind::focus, "Deep work", now - 1'000, now + 1'499'000, 1}, 3'900'000, 1};
  EXPECT_EQ(render_focus_status(focusing, now),
            "Focusing on Deep work \xC2\xB7 24m 59s left \xC2\xB7 1 distraction\n"
            "Today: 1h 5m focused in 1 session.");

  FocusStatus on_break{FocusSession{SessionKind::break_, "Break", now, now + 299'000, 0}, 0, 2};
  EXPECT_EQ(render_focus_status(on_break, now),
            "On a break \xC2\xB7 4m 59s left\nToday: <1m focused in 2 sessions.");

  // The end is 1 ms in the past: end minus now would wrap in unsigned arithmetic, and 0ms is
  // expected instead.
  FocusStatus overrun{FocusSession{SessionKind::focus, "Focus", now - 60'000, now - 1, 2}, 0, 0};
  EXPECT_EQ(render_focus_status(overrun, now),
            "Focusing on Focus \xC2\xB7 0ms left \xC2\xB7 2 distractions\nToday: <1m focused in 0 sessions.");
}

// `pivra focus stop` says what it stopped; with nothing running, the status.
TEST(FocusStatusText, WhatAStopEnded) {
  const std::uint64_t now = 1'000'000'000;
  const FocusStatus after{std::nullopt, 3'900'000, 1};
  // The time told is now minus the start, here 754 s or 12m 34s; the planned end, 746 s ahead,
  // plays no part.
  const FocusSession focusing{SessionKind::focus, "Deep work", now - 754'000, now + 746'000, 1};
  const FocusSession on_break{SessionKind::break_, "Break", now - 61'000, now + 239'000, 0};
  EXPECT_EQ(render_focus_stopped(focusing, after, now),
            "Stopped focusing on Deep work after 12m 34s. Today: 1h 5m focused in 1 session.");
  EXPECT_EQ(render_focus_stopped(on_break, after, now), "Ended the break after 1m 01s. Today: 1h 5m focused in 1 session.");
  EXPECT_EQ(render_focus_stopped(std::nullopt, after, now), "No focus session running. Today: 1h 5m focused in 1 session.");
}

TEST(UsageBar, RoundsAndKeepsOneCellForAnyTime) {
  const std::string cell = "\xE2\x96\x88";
  auto cells = [&](std::size_t n) {
    std::string bar;
    for (std::size_t i = 0; i < n; ++i) bar += cell;
    return bar;
  };
  // With a largest of 0 there is no scale to divide by, so the bar is empty even for a value of 5.
  EXPECT_EQ(usage_bar(5, 0, 24), "");
  EXPECT_EQ(usage_bar(0, 0, 24), "");
  EXPECT_EQ(usage_bar(10, 10, 24), cells(24));
  // 24 / 1,000,000 rounds to 0 cells and is raised to 1; the next case shows that a value of 0
  // gets one cell too.
  EXPECT_EQ(usage_bar(1, 1'000'000, 24), cells(1));
  EXPECT_EQ(usage_bar(0, 10, 20), cells(1));
  EXPECT_EQ(usage_bar(1, 16, 24), cells(2));   // 1.5 rounds away from zero
  EXPECT_EQ(usage_bar(5, 10, 20), cells(10));
}

DayUsage day(const char* date, std::map<std::string, std::uint64_t> apps, std::vector<FocusRecord> sessions = {}) {
  return DayUsage{date, std::move(apps), std::move(sessions)};
}

TEST(UsageReport, OneDayHasAHeading) {
  EXPECT_EQ(render_usage_report({}), "No history yet.");
  EXPECT_EQ(render_usage_report(std::vector<DayUsage>{day("2026-03-09", {})}),
            "Today (2026-03-09): <1m on screen, <1m focused (0 sessions)\nNo screen time recorded yet.");
  // Only Editor is expected in the list: the unnamed program's 5 ms and Idle's zero time get no
  // row.
  const std::vector<DayUsage> one = {
      day("2026-03-08", {{"Editor", 3'600'000}, {"", 5}, {"Idle", 0}}, {FocusRecord{"x", 0, 1'500'000, 1'500'000, true, 0}})};
  EXPECT_EQ(render_usage_report(one),
            "Today (2026-03-08): 1h on screen, 25m focused (1 session)\n"
            "  Editor       1h  " + usage_bar(1, 1, 20));
}

// Several days: a bar per day, an empty line, then at most eight
// programs with names cut and padded by characters.
TEST(UsageReport, SeveralDaysMatchTheGolden) {
  std::map<std::string, std::uint64_t> many;
  // App A to App L get 1 to 12 minutes; with the five other names that makes 17 programs, more
  // than the eight listed.
  for (int i = 0; i < 12; ++i) many["App " + std::string(1, static_cast<char>('A' + i))] = 60'000 * (i + 1);
  many["Caf\xC3\xA9 Kr\xC3\xA4mer"] = 30 * 60'000;                            // two-byte letters
  many["\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8"] = 25 * 60'000;                // wide characters
  many["Quarterly planning spreadsheet - draft 2"] = 3 * 3'600'000;           // 40 characters
  // Equal times, added in reverse order: the map iterates by key, so Ties A is met first whatever
  // the insertion order.
  many["Ties B"] = 20 * 60'000;
  many["Ties A"] = 20 * 60'000;
  const std::vector<DayUsage> days = {
      day("2026-03-07", {}),
      day("2026-03-08", {{"Editor", 30'000}}, {FocusRecord{"x", 10, 5, 0, false, 0}}),
      day("2026-03-09", many, {FocusRecord{"Deep", 0, 1'500'000, 1'500'000, true, 1}}),
  };
  const std::string report = render_usage_report(days);
  // Binary mode keeps the bytes as stored. A file that cannot be opened leaves golden empty, so
  // the comparison fails.
  std::ifstream file(std::string(PIVRA_SOURCE_DIR) + "/cli/commands/testdata/usage-report.txt", std::ios::binary);
  std::stringstream golden;
  golden << file.rdbuf();
  EXPECT_EQ(report + "\n", golden.str()) << report;
  // The day without programs still gets one cell, because another day makes the largest value
  // nonzero; so no line ends in blanks here.
  EXPECT_EQ(report.find(" \n"), std::string::npos) << "no trailing spaces";
  EXPECT_NE(report.back(), '\n');
}

// Inner lines keep the blanks before an empty bar; only the end is trimmed.
TEST(UsageReport, DaysWithoutTimeHaveEmptyBars) {
  // Neither day has any time, so the largest is 0, the bars are empty and the two blanks before
  // them stay.
  const std::vector<DayUsage> days = {day("2026-03-08", {}), day("2026-03-09", {})};
  EXPECT_EQ(render_usage_report(days),
            "2026-03-08      <1m on screen      <1m focused  \n"
            "2026-03-09      <1m on screen      <1m focused  \n"
            "\n"
            "No screen time recorded yet.");
}

} // namespace
} // namespace pivra::cli
