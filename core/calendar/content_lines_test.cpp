/*
 * Checks, with short hand-written texts, how feed text becomes a tree of components and how that
 * tree is searched. The parser tests go through read_ok, which insists on a successful read, and
 * step down with only_child from the unnamed root to the calendar and its events. The later tests
 * build components, properties and params by hand and call the walking, finding, splitting and
 * unescaping helpers directly. No state is shared between tests.
 */
#include "core/calendar/content_lines.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

CalendarComponent read_ok(std::string_view text) {
  auto result = read_calendar_text(text);
  // A fatal ASSERT needs a function that returns void, so a refused text is only recorded here;
  // std::get on the next line then throws and ends the test.
  EXPECT_TRUE(std::holds_alternative<CalendarComponent>(result));
  return std::get<CalendarComponent>(std::move(result));
}

// Returns a reference into `parent`, so the tree must be held in a variable that outlives the
// result.
const CalendarComponent& only_child(const CalendarComponent& parent) {
  EXPECT_EQ(parent.children.size(), 1u);
  // at() throws on an empty list instead of reading past its end; with two or more children the
  // test is marked failed but goes on with the first.
  return parent.children.at(0);
}

TEST(ReadCalendarText, RefusesTextWithoutCalendarBeginExactly) {
  // Neither lower case nor a space after the colon passes the whole-text test, although component
  // lines further down are read in any case.
  for (std::string_view text : {"", "hello", "begin:vcalendar\nend:vcalendar\n", "BEGIN: VCALENDAR"}) {
    auto result = read_calendar_text(text);
    ASSERT_TRUE(std::holds_alternative<CalendarReadError>(result)) << text;
    EXPECT_EQ(std::get<CalendarReadError>(result).message, "That link isn't a calendar (iCal) address.");
  }
}

TEST(ReadCalendarText, UnfoldsContinuationLinesAcrossLineEndingsAndBlankLines) {
  // Two byte-order marks in a row must both go, or the first line would not read as BEGIN. Each
  // fold drops the line end and exactly one space or tab, so "Hello" and " world" join without a
  // gap.
  const auto root = read_ok(
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "BEGIN:VCALENDAR\r\n"
      "DESCRIPTION:Hello\r\n"
      " world\r\n"
      "SUMMARY:a\n"
      "  b\n"
      "\r\n"
      "\tc\n"
      "X-CR:one\rtwo\r\r\n"
      "END:VCALENDAR\r\n");
  const auto& calendar = only_child(root);
  EXPECT_EQ(calendar.name, "VCALENDAR");
  ASSERT_EQ(calendar.properties.size(), 3u);
  EXPECT_EQ(calendar.properties[0].name, "DESCRIPTION");
  EXPECT_EQ(calendar.properties[0].value, "Helloworld");
  EXPECT_EQ(calendar.properties[1].value, "a bc"); // two spaces keep one; a blank line does not break folding
  EXPECT_EQ(calendar.properties[2].value, "one\rtwo\r"); // only one carriage return is removed
}

TEST(ReadCalendarText, ByteOrderMarkOnlyAtStartIsRemoved) {
  // The literal is split because a hex escape takes every hex digit that follows: "\xBF" directly
  // before "BEGIN" would swallow the B and E.
  const auto root = read_ok("\xEF\xBB\xBF" "BEGIN:VCALENDAR\nX-A:\xEF\xBB\xBFkept\n");
  EXPECT_EQ(only_child(root).properties.at(0).value, "\xEF\xBB\xBFkept");
}

TEST(ReadCalendarText, ReadsNamesAndParamsInAnyCaseAndQuotedParamValuesWhole) {
  const auto root = read_ok(
      "BEGIN:VCALENDAR\n"
      "begin:vevent\n"
      "dtstart;tzid=Europe/Berlin:20240102T090000\n"
      "ATTENDEE;CN=\"Doe; Jane: PM\";ROLE=REQ-PARTICIPANT:mailto:jane@example.com\n"
      "SUMMARY:  spaced words  \n"
      "X-PARAMS;NOEQUALS;;=anon;Q=\"a;b\":v\n"
      "no colon here\n"
      ";X=1:blank name dropped\n"
      "end:vevent\n"
      "END:VCALENDAR\n");
  const auto& event = only_child(only_child(root));
  EXPECT_EQ(event.name, "VEVENT");
  // Seven lines stand between the event's BEGIN and END, but the one without a colon and the one
  // with a blank name give no property.
  ASSERT_EQ(event.properties.size(), 4u);
  const auto& dtstart = event.properties[0];
  EXPECT_EQ(dtstart.name, "DTSTART");
  ASSERT_EQ(dtstart.params.size(), 1u);
  EXPECT_EQ(dtstart.params[0].name, "TZID");
  EXPECT_EQ(dtstart.params[0].value, "Europe/Berlin");
  EXPECT_EQ(dtstart.value, "20240102T090000");
  const auto& attendee = event.properties[1];
  ASSERT_EQ(attendee.params.size(), 2u);
  EXPECT_EQ(attendee.params[0].value, "Doe; Jane: PM");
  EXPECT_EQ(attendee.value, "mailto:jane@example.com");
  EXPECT_EQ(event.properties[2].value, "  spaced words  ");
  const auto& params = event.properties[3].params;
  // NOEQUALS and the empty segment between the two semicolons yield no param; "=anon" has its
  // equals sign and is kept under an empty name.
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].name, "");
  EXPECT_EQ(params[0].value, "anon");
  EXPECT_EQ(params[1].value, "a;b");
  EXPECT_EQ(event.properties[3].value, "v");
}

TEST(ReadCalendarText, ClosesComponentsByNameAndKeepsUnclosedOnes) {
  const auto root = read_ok(
      "X-BEFORE:root\n"
      "BEGIN:VCALENDAR\n"
      "BEGIN:VEVENT\n"
      "BEGIN:VALARM\n"
      "END:VTODO\n"
      "END:\n"
      "END:VCALENDAR\n"
      "BEGIN:VCALENDAR\n"
      "BEGIN:VEVENT\n"
      "UID:open\n");
  ASSERT_EQ(root.properties.size(), 1u);
  EXPECT_EQ(root.properties[0].name, "X-BEFORE");
  // END:VTODO names nothing that is open and is passed over. END:VCALENDAR closes the alarm and
  // the event along with the calendar, so the second calendar lands beside the first and not
  // inside it.
  ASSERT_EQ(root.children.size(), 2u);
  const auto& first_event = only_child(root.children[0]);
  EXPECT_EQ(first_event.name, "VEVENT");
  EXPECT_EQ(only_child(first_event).name, "VALARM");
  // The text stops with this event and its calendar still open; both must still reach the tree
  // with what they had collected.
  const auto& open_event = only_child(root.children[1]);
  EXPECT_EQ(open_event.properties.at(0).value, "open");
}

TEST(ReadCalendarText, BeginBeyondEightOpenComponentsIsIgnored) {
  std::string text = "BEGIN:VCALENDAR\n";
  // The calendar takes the first of the eight places and X1 to X7 the rest, so X8 and X9 are
  // dropped. The property after them then belongs to X7, the innermost component that did open.
  for (int i = 1; i <= 9; ++i) text += "BEGIN:X" + std::to_string(i) + "\n";
  text += "X-DEEP:here\n";
  const auto root = read_ok(text);
  const CalendarComponent* node = &root;
  int depth = 0;
  while (!node->children.empty()) {
    node = &node->children.at(0);
    ++depth;
  }
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(node->name, "X7");
  EXPECT_EQ(node->properties.at(0).value, "here");
}

TEST(ReadCalendarText, AnEventClosesComponentsWhoseEndWasLost) {
  // The misspelt END lines name no open component, so the next BEGIN:VEVENT has to do the closing:
  // event b closes both the alarm and event a, event c closes STANDARD and its zone. X-GROUP may
  // hold events, so d stays inside it.
  const auto root = read_ok(
      "BEGIN:VCALENDAR\n"
      "BEGIN:VTODO\nUID:todo\nEND:VTOOD\n"
      "BEGIN:VEVENT\nUID:a\nBEGIN:VALARM\nACTION:DISPLAY\nEND:VALRM\nEND:VEVNT\n"
      "BEGIN:VEVENT\nUID:b\nEND:VEVENT\n"
      "BEGIN:VTIMEZONE\nTZID:Zone\nBEGIN:STANDARD\nTZOFFSETTO:+0100\nEND:STANDRD\nEND:VTIMEZON\n"
      "BEGIN:VEVENT\nUID:c\nEND:VEVENT\n"
      "BEGIN:X-GROUP\nBEGIN:VEVENT\nUID:d\nEND:VEVENT\nEND:X-GROUP\n"
      "END:VCALENDAR\n");
  const auto& calendar = only_child(root);
  std::vector<std::string> shape;
  for (const CalendarComponent& child : calendar.children) {
    std::string line = child.name + ":";
    for (const CalendarComponent& grandchild : child.children) line += " " + grandchild.name;
    shape.push_back(line);
  }
  // Fatal, because the checks after it index into the children by position.
  ASSERT_EQ(shape, (std::vector<std::string>{"VTODO:", "VEVENT: VALARM", "VEVENT:", "VTIMEZONE: STANDARD", "VEVENT:",
                                             "X-GROUP: VEVENT"}));
  EXPECT_EQ(calendar.children[1].properties.at(0).value, "a");
  EXPECT_EQ(calendar.children[3].children.at(0).properties.at(0).value, "+0100");
}

TEST(WalkComponents, SkipsEventLikeComponentsAndDoesNotDescendIntoMatches) {
  // Puts UID first in every component, which is what lets the visitor below read properties.at(0)
  // without a search.
  auto component = [](std::string name, std::string uid, std::vector<CalendarComponent> children = {}) {
    return CalendarComponent{std::move(name), {{"UID", {}, std::move(uid)}}, std::move(children)};
  };
  const CalendarComponent root{
      "",
      {},
      {component("VEVENT", "top"),
       component("VCALENDAR", "",
                 {component("X-GROUP", "", {component("VEVENT", "grouped", {component("VEVENT", "nested")})}),
                  component("VTODO", "", {component("VEVENT", "in-todo")}),
                  component("VEVENT", "plain", {component("VTIMEZONE", "inner")})})}};
  std::vector<std::string> uids;
  walk_components(root, "VEVENT", [&uids](const CalendarComponent& c) { uids.push_back(c.properties.at(0).value); });
  EXPECT_EQ(uids, (std::vector<std::string>{"top", "grouped", "plain"}));
  int zones = 0;
  walk_components(root, "VTIMEZONE", [&zones](const CalendarComponent&) { ++zones; });
  // The one zone sits inside an event, and events are skipped whole when another name is sought.
  EXPECT_EQ(zones, 0);
}

TEST(SplitParam, TrimsUpperCasesAndStripsQuotes) {
  EXPECT_FALSE(split_param("NOVALUE").has_value());
  // Blanks around the name and the value go first, then the quotes, and a doubled pair is removed
  // completely.
  auto param = split_param(" tzid = \"\"Europe/Berlin\"\" ");
  ASSERT_TRUE(param);
  EXPECT_EQ(param->name, "TZID");
  EXPECT_EQ(param->value, "Europe/Berlin");
}

TEST(FindHelpers, MatchExactNamesAndReturnTheFirst) {
  std::vector<CalendarProperty> properties{{"RRULE", {}, "a"}, {"RRULE", {}, "b"}};
  ASSERT_NE(find_property(properties, "RRULE"), nullptr);
  EXPECT_EQ(find_property(properties, "RRULE")->value, "a");
  // Names are compared as they are, so callers must ask in upper case, the form in which the
  // parser stores them.
  EXPECT_EQ(find_property(properties, "rrule"), nullptr);
  std::vector<CalendarParam> params{{"VALUE", "DATE"}, {"VALUE", "PERIOD"}};
  EXPECT_EQ(find_param(params, "VALUE"), "DATE");
  EXPECT_FALSE(find_param(params, "TZID"));
}

TEST(UnescapeText, ResolvesTextEscapes) {
  // Both \n and \N give a line break. A backslash before a character with no special meaning, as
  // in \%, is dropped and the character kept.
  EXPECT_EQ(unescape_text(R"(a\nb\Nc\,\;\\\%)"), "a\nb\nc,;\\%");
  // A lone backslash at the very end has nothing to escape and stays.
  EXPECT_EQ(unescape_text(R"(ends\)"), "ends\\");
  EXPECT_EQ(unescape_text("plain"), "plain");
}

} // namespace
} // namespace pivra
