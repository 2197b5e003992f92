/*
 * Checks the path from VEVENT text to concrete occurrences at three depths: recurrence expansion
 * in wall-clock time, the windowed listing with its exclusions, extra dates and overrides, and the
 * building of one occurrence from a given start instant. Small helpers turn UTC text into
 * milliseconds and results back into text, so most tables compare whole lists of strings and an
 * extra, absent or misordered entry fails. Berlin is the local zone throughout, one hour ahead of
 * UTC in winter and two in summer, which makes a mix-up of wall-clock and UTC times show in the
 * expected values.
 */
#include "core/calendar/occurrences.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/calendar/calendar_testing.h"
#include "core/calendar/calendar_values.h"
#include "core/calendar/zone_time.h"

namespace pivra {
namespace {

// "YYYYMMDDTHHMMSS" read as UTC, in Unix ms.
std::int64_t ms(std::string_view utc) {
  auto value = parse_date_time_text(utc);
  // The check is non-fatal: unparsable text is reported together with the text itself, and the
  // function then yields 0 instead of dereferencing an empty result.
  EXPECT_TRUE(value) << utc;
  return value ? epoch_seconds(*value) * 1000 : 0;
}

std::string utc_seconds(std::int64_t instant) {
  auto value = utc_date_time_of_ms(instant);
  // An instant with no representable date prints as "?", which the oversized duration in the
  // make_occurrence table expects as its end.
  if (!value) return "?";
  // The seconds field counts from midnight: 30599 gives hour 8, minute 509 % 60 = 29 and second
  // 59.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", value->date.year, value->date.month, value->date.day,
                     value->seconds / 3600, value->seconds / 60 % 60, value->seconds % 60);
}

std::string local_text(const EventTime& time) {
  // Neither zone nor seconds are printed, so a UTC start and a floating start at 09:00 read the
  // same; expansion is compared by wall-clock time, not by instant.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}", time.local.date.year, time.local.date.month,
                     time.local.date.day, time.local.seconds / 3600, time.local.seconds / 60 % 60);
}

// The last property line must bring its own newline, because END:VEVENT is appended directly after
// it.
std::string event(std::string_view lines) { return fmt::format("BEGIN:VEVENT\n{}END:VEVENT\n", lines); }

const LocalZone& berlin() {
  // Looked up once and kept until the program ends, so the returned reference stays valid for
  // every caller.
  static const auto zone = named_local_zone("Europe/Berlin");
  return *zone;
}

// Every instance start of the feed's first event between two UTC date-times.
std::vector<std::string> expand(const std::string& body, std::string_view from, std::string_view to) {
  const CalendarFeed feed = feed_of(body);
  EXPECT_FALSE(feed.events.empty());
  // Both texts must parse, as the results are dereferenced unchecked. Both bounds are inclusive.
  const ExpansionRange range{*parse_date_time_text(from), *parse_date_time_text(to)};
  std::vector<std::string> out;
  // If no event was read, at(0) throws and ends the test, which the non-fatal check above would
  // not do.
  for (const EventTime& time : expand_recurrence(feed.events.at(0), feed.zones, range, berlin())) {
    out.push_back(local_text(time));
  }
  return out;
}

using Texts = std::vector<std::string>;

// The start of a series uses up one of COUNT even when the rule would not pick it: Saturday 2
// March with BYDAY=MO;COUNT=2 gives that Saturday and Monday 4 March, then stops. A UTC UNTIL is
// compared with the instant of an instance: 09:00 in Berlin on 5 March is 08:00Z, so 07:59:59Z
// drops it and 08:00:00Z keeps it.
TEST(ExpandRecurrence, MatchesHandComputedSeries) {
  struct Case {
    std::string_view why;
    std::string body;
    std::string_view from, to;
    Texts expected;
  };
  // WKST decides which weeks INTERVAL=2 skips. From Tuesday 5 August 1997, Monday weeks keep 4-10
  // and 18-24 August, giving 5, 10, 19 and 24; Sunday weeks keep 3-9 and 17-23 August and the one
  // from the 31st, giving 5, 17, 19 and 31. Instances before the range still use up COUNT: 25
  // March 2024 is 260 weeks after the start, so it is number 261. A jump must keep the phase of
  // the interval: 3 March 2024 is 11019 days after 1 January 1994, exactly 3673 steps of three.
  const std::vector<Case> cases = {
      {"last weekday of each month",
       "DTSTART:20240131T100000\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\n", "20240101T000000",
       "20240701T000000",
       {"2024-01-31T10:00", "2024-02-29T10:00", "2024-03-29T10:00", "2024-04-30T10:00", "2024-05-31T10:00",
        "2024-06-28T10:00"}},
      {"second Tuesday", "DTSTART:20240109T080000\nRRULE:FREQ=MONTHLY;BYDAY=2TU\n", "20240101T000000",
       "20240601T000000",
       {"2024-01-09T08:00", "2024-02-13T08:00", "2024-03-12T08:00", "2024-04-09T08:00", "2024-05-14T08:00"}},
      {"last Sunday of March", "DTSTART;VALUE=DATE:20200329\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n",
       "20200101T000000", "20251231T000000",
       {"2020-03-29T00:00", "2021-03-28T00:00", "2022-03-27T00:00", "2023-03-26T00:00", "2024-03-31T00:00",
        "2025-03-30T00:00"}},
      {"29 February only in leap years", "DTSTART:20160229T120000Z\nRRULE:FREQ=YEARLY\n", "20160101T000000",
       "20331231T000000",
       {"2016-02-29T12:00", "2020-02-29T12:00", "2024-02-29T12:00", "2028-02-29T12:00", "2032-02-29T12:00"}},
      {"day 31 skips shorter months", "DTSTART:20240131T070000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31\n",
       "20240101T000000", "20240901T000000",
       {"2024-01-31T07:00", "2024-03-31T07:00", "2024-05-31T07:00", "2024-07-31T07:00", "2024-08-31T07:00"}},
      {"every other week, weeks from Sunday",
       "DTSTART:19970805T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU\n", "19970101T000000",
       "19971231T000000", {"1997-08-05T09:00", "1997-08-17T09:00", "1997-08-19T09:00", "1997-08-31T09:00"}},
      {"every other week, weeks from Monday",
       "DTSTART:19970805T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU\n", "19970101T000000",
       "19971231T000000", {"1997-08-05T09:00", "1997-08-10T09:00", "1997-08-19T09:00", "1997-08-24T09:00"}},
      {"COUNT walked from five years back: the 261st Monday is the last",
       "DTSTART:20190401T090000Z\nRRULE:FREQ=WEEKLY;COUNT=261\n", "20240320T000000", "20240410T000000",
       {"2024-03-25T09:00"}},
      {"UTC UNTIL one second before an instance",
       kBerlinVtimezone + "DTSTART;TZID=Europe/Berlin:20240301T090000\nRRULE:FREQ=DAILY;UNTIL=20240305T075959Z\n",
       "20240301T000000", "20240310T000000",
       {"2024-03-01T09:00", "2024-03-02T09:00", "2024-03-03T09:00", "2024-03-04T09:00"}},
      {"UTC UNTIL exactly at an instance",
       kBerlinVtimezone + "DTSTART;TZID=Europe/Berlin:20240301T090000\nRRULE:FREQ=DAILY;UNTIL=20240305T080000Z\n",
       "20240301T000000", "20240310T000000",
       {"2024-03-01T09:00", "2024-03-02T09:00", "2024-03-03T09:00", "2024-03-04T09:00", "2024-03-05T09:00"}},
      {"date UNTIL is inclusive", "DTSTART:20240301T230000\nRRULE:FREQ=DAILY;UNTIL=20240303\n", "20240301T000000",
       "20240310T000000", {"2024-03-01T23:00", "2024-03-02T23:00", "2024-03-03T23:00"}},
      {"HOURLY is not implemented: the start alone", "DTSTART:20240301T090000Z\nRRULE:FREQ=HOURLY;COUNT=5\n",
       "20240301T000000", "20240302T000000", {"2024-03-01T09:00"}},
      {"BYHOUR marks the rule: the start alone", "DTSTART:20240301T090000Z\nRRULE:FREQ=DAILY;BYHOUR=9,10\n",
       "20240301T000000", "20240305T000000", {"2024-03-01T09:00"}},
      {"the start counts even when the rule does not select it",
       "DTSTART:20240302T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\n", "20240301T000000", "20240331T000000",
       {"2024-03-02T09:00", "2024-03-04T09:00"}},
      {"COUNT 0 and 1 give the start alone", "DTSTART:20240301T090000Z\nRRULE:FREQ=DAILY;COUNT=0\n",
       "20240301T000000", "20240305T000000", {"2024-03-01T09:00"}},
      {"a daily rule from 30 years back reaches the range by jumping",
       "DTSTART:19940101T090000Z\nRRULE:FREQ=DAILY;INTERVAL=3\n", "20240301T000000", "20240308T000000",
       {"2024-03-03T09:00", "2024-03-06T09:00"}},
      {"DAILY filters by month, month day and weekday",
       "DTSTART:20240101T090000Z\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=-1,1;BYDAY=TH,FR\n", "20240101T000000",
       "20250401T000000", {"2024-01-01T09:00", "2024-02-01T09:00", "2024-02-29T09:00", "2025-02-28T09:00"}},
  };
  // A mismatch does not stop the loop, so the remaining rows still run and the printed reason
  // tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(expand(event(c.body), c.from, c.to), c.expected) << c.why;
}

std::vector<std::string> list(const CalendarFeed& feed, std::string_view now_utc) {
  const std::int64_t now = ms(now_utc);
  std::vector<std::string> out;
  // The window opens 600000 ms, ten minutes, before now; its far end follows from now and
  // kLookAheadMs.
  for (const Occurrence& o : calendar_occurrences({feed}, static_cast<std::uint64_t>(now - 600000),
                                                  static_cast<std::uint64_t>(now), berlin())) {
    // Key and start are printed separately because they differ for a moved instance.
    out.push_back(fmt::format("{} {} {} {}", o.key, utc_seconds(o.start), utc_seconds(o.end), o.title));
  }
  return out;
}

// With now at 12:00 on 27 March the window runs from 11:50 up to, but not including, midnight at
// the start of 29 March. Event b starts one second too early and c exactly at the excluded end.
TEST(CalendarOccurrences, KeepsTenMinutesBackAndThirtySixHoursAhead) {
  const CalendarFeed feed = feed_of(event("UID:a\nSUMMARY:A\nDTSTART:20240327T115100Z\n") +
                                    event("UID:b\nSUMMARY:B\nDTSTART:20240327T114959Z\nDTEND:20240327T130000Z\n") +
                                    event("UID:c\nSUMMARY:C\nDTSTART:20240329T000000Z\n") +
                                    event("UID:d\nSUMMARY:D\nDTSTART:20240328T235959Z\nDURATION:PT30M\n"));
  // Only the start is tested against the window: b is dropped although it is still running at
  // 12:00, and d stays although it ends after the window closes.
  EXPECT_EQ(list(feed, "20240327T120000"),
            (Texts{"a#1711540260000 2024-03-27T11:51:00Z 2024-03-27T11:51:00Z A",
                   "d#1711670399000 2024-03-28T23:59:59Z 2024-03-29T00:29:59Z D"}));
}

TEST(CalendarOccurrences, WeeklySeriesFromYearsBackGivesOnlyTheWindow) {
  // The series starts five years before the window, so none of the skipped Mondays may leak into
  // the result.
  const CalendarFeed feed =
      feed_of(kBerlinVtimezone + event("UID:w\nSUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20190304T090000\n"
                                  "DTEND;TZID=Europe/Berlin:20190304T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO\n"));
  EXPECT_EQ(list(feed, "20240324T120000"), (Texts{"w#1711353600000 2024-03-25T08:00:00Z 2024-03-25T08:30:00Z Weekly"}));
  // After the change to summer time the same wall-clock time is an hour earlier in UTC.
  EXPECT_EQ(list(feed, "20240331T120000"), (Texts{"w#1711954800000 2024-04-01T07:00:00Z 2024-04-01T07:30:00Z Weekly"}));
  // From Tuesday noon the 36 hours end at midnight before Thursday, so no Monday falls inside.
  EXPECT_TRUE(list(feed, "20240326T120000").empty());
}

TEST(CalendarOccurrences, CountAndUntilDecideTodaysInstance) {
  // The event has neither DTEND nor DURATION, so its instances end at the instant they start.
  auto daily = [](std::string_view rule) {
    return feed_of(event(fmt::format("UID:x\nSUMMARY:X\nDTSTART:20240325T130000Z\nRRULE:{}\n", rule)));
  };
  // COUNT=3 covers 25, 26 and 27 March. The window also reaches 13:00 on the 28th, so a fourth
  // instance would show up here.
  EXPECT_EQ(list(daily("FREQ=DAILY;COUNT=3"), "20240327T120000"),
            (Texts{"x#1711544400000 2024-03-27T13:00:00Z 2024-03-27T13:00:00Z X"}));
  EXPECT_TRUE(list(daily("FREQ=DAILY;COUNT=1"), "20240327T120000").empty());
  EXPECT_TRUE(list(daily("FREQ=DAILY;COUNT=0"), "20240327T120000").empty());
  // A date-only UNTIL takes in the whole of 27 March, while the timed one below ends one second
  // before the 13:00 instance.
  EXPECT_EQ(list(daily("FREQ=DAILY;UNTIL=20240327"), "20240327T120000"),
            (Texts{"x#1711544400000 2024-03-27T13:00:00Z 2024-03-27T13:00:00Z X"}));
  EXPECT_TRUE(list(daily("FREQ=DAILY;UNTIL=20240327T125959Z"), "20240327T120000").empty());
}

TEST(CalendarOccurrences, AppliesExdatesRdatesAndOverrides) {
  // At 08:55 on 27 March the window holds the 09:00 instances of the 27th and 28th, so each row
  // shows what one added line does to these two.
  const std::string series = "SUMMARY:Standup\nDTSTART:20240325T090000Z\nDTEND:20240325T091500Z\nRRULE:FREQ=DAILY\n";
  struct Case {
    std::string_view why;
    std::string body;
    Texts expected;
  };
  // An override is matched by its RECURRENCE-ID, which also supplies the key: the moved meeting
  // starts at 11:00 but keeps 1711530000000, the instant of 09:00. An RDATE that falls on a rule
  // instance does not list it twice, and a PERIOD brings its own length, one hour instead of the
  // series' fifteen minutes.
  const std::vector<Case> cases = {
      {"plain series", event("UID:s\n" + series),
       {"s#1711530000000 2024-03-27T09:00:00Z 2024-03-27T09:15:00Z Standup",
        "s#1711616400000 2024-03-28T09:00:00Z 2024-03-28T09:15:00Z Standup"}},
      {"EXDATE at the instance", event("UID:s\n" + series + "EXDATE:20240327T090000Z\n"),
       {"s#1711616400000 2024-03-28T09:00:00Z 2024-03-28T09:15:00Z Standup"}},
      {"all-day EXDATE removes the day", event("UID:s\n" + series + "EXDATE;VALUE=DATE:20240328\n"),
       {"s#1711530000000 2024-03-27T09:00:00Z 2024-03-27T09:15:00Z Standup"}},
      {"EXDATE at another time removes nothing", event("UID:s\n" + series + "EXDATE:20240327T100000Z\n"),
       {"s#1711530000000 2024-03-27T09:00:00Z 2024-03-27T09:15:00Z Standup",
        "s#1711616400000 2024-03-28T09:00:00Z 2024-03-28T09:15:00Z Standup"}},
      {"RDATE on an instance and a PERIOD RDATE",
       event("UID:s\n" + series + "RDATE:20240327T090000Z\nRDATE;VALUE=PERIOD:20240327T170000Z/PT1H\n"),
       {"s#1711530000000 2024-03-27T09:00:00Z 2024-03-27T09:15:00Z Standup",
        "s#1711558800000 2024-03-27T17:00:00Z 2024-03-27T18:00:00Z Standup",
        "s#1711616400000 2024-03-28T09:00:00Z 2024-03-28T09:15:00Z Standup"}},
      {"moved instance keeps its key",
       event("UID:s\n" + series) +
           event("UID:s\nSUMMARY:Standup (moved)\nRECURRENCE-ID:20240327T090000Z\nDTSTART:20240327T110000Z\n"
                 "DTEND:20240327T113000Z\n"),
       {"s#1711530000000 2024-03-27T11:00:00Z 2024-03-27T11:30:00Z Standup (moved)",
        "s#1711616400000 2024-03-28T09:00:00Z 2024-03-28T09:15:00Z Standup"}},
      {"cancelled instance",
       event("UID:s\n" + series) +
           event("UID:s\nSTATUS:CANCELLED\nRECURRENCE-ID:20240327T090000Z\nDTSTART:20240327T090000Z\n"),
       {"s#1711616400000 2024-03-28T09:00:00Z 2024-03-28T09:15:00Z Standup"}},
      {"cancelled series and all-day events",
       event("UID:s\nSTATUS:CANCELLED\n" + series) + event("UID:all\nDTSTART;VALUE=DATE:20240327\n"), {}},
      {"same start ordered by title then key",
       event("UID:2\nSUMMARY:B\nDTSTART:20240327T130000Z\n") + event("UID:1\nSUMMARY:B\nDTSTART:20240327T130000Z\n") +
           event("UID:0\nSUMMARY:A\nDTSTART:20240327T130000Z\n"),
       {"0#1711544400000 2024-03-27T13:00:00Z 2024-03-27T13:00:00Z A",
        "1#1711544400000 2024-03-27T13:00:00Z 2024-03-27T13:00:00Z B",
        "2#1711544400000 2024-03-27T13:00:00Z 2024-03-27T13:00:00Z B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(list(feed_of(c.body), "20240327T085500"), c.expected) << c.why;
}

TEST(CalendarOccurrences, FeedsFollowEachOtherAndEmptyWindowsGiveNothing) {
  // The later meeting sits in the first feed, so a sort across feeds would swap the two results.
  const std::vector<CalendarFeed> feeds{feed_of(event("UID:late\nDTSTART:20240327T150000Z\n")),
                                        feed_of(event("UID:early\nDTSTART:20240327T130000Z\n"))};
  const auto now = static_cast<std::uint64_t>(ms("20240327T120000"));
  const auto all = calendar_occurrences(feeds, now - 600000, now, berlin());
  // Fatal on purpose, as the lines below index both elements.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].key, "late#1711551600000");
  EXPECT_EQ(all[1].key, "early#1711544400000");
  // Here the window starts exactly where it ends, and with an exclusive end nothing can lie
  // inside.
  EXPECT_TRUE(calendar_occurrences(feeds, now + kLookAheadMs, now, berlin()).empty());
  // These values do not fit a signed 64-bit millisecond count; the expected answer is an empty
  // list.
  EXPECT_TRUE(calendar_occurrences(feeds, UINT64_MAX, UINT64_MAX, berlin()).empty());
}

TEST(MakeOccurrence, MeasuresAllDayInLocalDaysAndTimedInMilliseconds) {
  struct Case {
    std::string lines;
    std::string_view start, end;
  };
  // An all-day end is counted in local days, so 30 March to 1 April is 47 hours across the spring
  // change, from 23:00Z to 22:00Z. A missing end, an end before the start or a duration under a
  // day gives one day. A timed end before its start is raised to the start.
  const std::vector<Case> cases = {
      {"DTSTART;VALUE=DATE:20240101\nDTEND;VALUE=DATE:20240103\n", "2023-12-31T23:00:00Z", "2024-01-02T23:00:00Z"},
      {"DTSTART;VALUE=DATE:20240101\n", "2023-12-31T23:00:00Z", "2024-01-01T23:00:00Z"},
      {"DTSTART;VALUE=DATE:20240101\nDURATION:PT1H\n", "2023-12-31T23:00:00Z", "2024-01-01T23:00:00Z"},
      {"DTSTART;VALUE=DATE:20240101\nDURATION:P3D\n", "2023-12-31T23:00:00Z", "2024-01-03T23:00:00Z"},
      {"DTSTART;VALUE=DATE:20240330\nDTEND;VALUE=DATE:20240401\n", "2024-03-29T23:00:00Z", "2024-03-31T22:00:00Z"},
      {"DTSTART;VALUE=DATE:20240101\nDTEND;VALUE=DATE:20231201\n", "2023-12-31T23:00:00Z", "2024-01-01T23:00:00Z"},
      {"DTSTART:20240101T090000Z\nDTEND:20240101T100000Z\n", "2024-01-01T09:00:00Z", "2024-01-01T10:00:00Z"},
      {"DTSTART:20240101T090000Z\nDTEND:20240101T080000Z\n", "2024-01-01T09:00:00Z", "2024-01-01T09:00:00Z"},
      {"DTSTART:20240101T090000\nDURATION:P9223372036854775807W\n", "2024-01-01T08:00:00Z", "?"},
  };
  for (const Case& c : cases) {
    const CalendarFeed feed = feed_of(event("UID:u\n" + c.lines));
    // Fatal, because the reference taken next needs an element to refer to.
    ASSERT_EQ(feed.events.size(), 1u);
    const CalendarEvent& e = feed.events[0];
    const std::int64_t t = local_to_utc(feed.zones, e.start, berlin());
    // The key instant 42 has nothing to do with the start, which shows that the key is built from
    // this argument and not from the start.
    const Occurrence o = make_occurrence(feed.zones, e, e.start, t, 42, berlin());
    EXPECT_EQ(o.key, "u#42");
    EXPECT_EQ(utc_seconds(o.start), c.start) << c.lines;
    EXPECT_EQ(utc_seconds(o.end), c.end) << c.lines;
    EXPECT_EQ(o.all_day, e.start.all_day);
  }
}

TEST(MakeOccurrence, EveryInstanceOfASeriesLastsAsLongAsTheFirst) {
  // 01:00 to 04:00 on the day of the spring change is two hours of real time;
  // later instances keep that length rather than the wall-clock span.
  const CalendarFeed feed = feed_of(kBerlinVtimezone + event("UID:n\nSUMMARY:Night\nDTSTART;TZID=Europe/Berlin:20240331T010000\n"
                                                        "DTEND;TZID=Europe/Berlin:20240331T040000\nRRULE:FREQ=DAILY\n"));
  // In summer time 01:00 on 1 April is 23:00Z the evening before. The end at 01:00Z is 03:00 local
  // time, not the 04:00 written in DTEND.
  EXPECT_EQ(list(feed, "20240331T225500"), (Texts{"n#1711926000000 2024-03-31T23:00:00Z 2024-04-01T01:00:00Z Night",
                                                  "n#1712012400000 2024-04-01T23:00:00Z 2024-04-02T01:00:00Z Night"}));
}

} // namespace
} // namespace pivra
