/*
 * Checks how the text of an iCalendar feed turns into zones, event times, durations and events.
 * Most cases build a small feed as text, run it through read_calendar_text and read_calendar_feed,
 * and compare the result with times built by timed and all_day; single date values and durations
 * are also parsed directly. Zoned times hold an index into feed.zones, so the order in which a
 * feed defines or names its zones decides the expected numbers.
 */
#include "core/calendar/calendar_event.h"

#include <gtest/gtest.h>

#include "core/calendar/calendar_feed.h"

namespace pivra {
namespace {

// No END line is added, because the reader closes whatever is still open when the text ends.
// std::get throws if the reader returned an error, which fails the calling test.
CalendarComponent parse_tree(const std::string& text) {
  auto result = read_calendar_text("BEGIN:VCALENDAR\n" + text);
  return std::get<CalendarComponent>(std::move(result));
}

CalendarFeed read_feed(const std::string& text) { return read_calendar_feed(parse_tree(text)); }

// The name is in lower case while the events below write Europe/Berlin, so a match shows that zone
// names are compared without regard to ASCII case. Standing first in the feed, the zone gets index
// 0.
const std::string kBerlinZone =
    "BEGIN:VTIMEZONE\nTZID:europe/berlin\n"
    "BEGIN:STANDARD\nDTSTART:19701025T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
    "END:VTIMEZONE\n";

// The seconds count from midnight: 32400 is 09:00 and 36000 is 10:00. The zone is an index into
// feed.zones and stays 0 for UTC and floating times.
EventTime timed(TimeKind kind, int y, int m, int d, int seconds, std::size_t zone = 0) {
  EventTime time;
  time.kind = kind;
  time.zone = zone;
  time.local = LocalDateTime{CivilDate{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)}, seconds, 0};
  return time;
}

// A whole day is expected as a floating midnight with the flag set, even when the value was read
// with a zoned default.
EventTime all_day(int y, int m, int d) {
  EventTime time = timed(TimeKind::floating, y, m, d, 0);
  time.all_day = true;
  return time;
}

// The table pins an order of choice: VALUE=DATE or a bare date gives a whole day, a trailing Z
// gives UTC, then TZID decides, and the default applies only when there is no TZID. An unknown
// TZID therefore gives a floating time even with a zoned default, as the Mars/Base row shows.
TEST(ParseDateValue, ChoosesKindFromSuffixZoneAndDefault) {
  const CalendarFeed feed = read_feed(kBerlinZone);
  ASSERT_EQ(feed.zones.size(), 1u);
  const DefaultTimeKind floating{};
  const DefaultTimeKind zoned{TimeKind::zoned, 0};
  struct Case {
    std::string_view value;
    std::vector<CalendarParam> params;
    DefaultTimeKind fallback;
    std::optional<EventTime> expected;
  };
  // With VALUE=DATE the clock part is dropped and bytes after the eight digits are ignored, but
  // seven digits give none. Second 60 folds to 59, so 23:59:60 becomes 86399, while hour 24 is
  // refused. Of a period only the part before the slash is read.
  const std::vector<Case> cases = {
      {"20240315", {{"VALUE", "DATE"}}, floating, all_day(2024, 3, 15)},
      {"20240315", {}, zoned, all_day(2024, 3, 15)},
      {"20240315T090000", {{"VALUE", "date"}}, floating, all_day(2024, 3, 15)},
      {"2024031", {{"VALUE", "DATE"}}, floating, std::nullopt},
      {"20240315\xC3\xA9", {{"VALUE", "DATE"}}, floating, all_day(2024, 3, 15)},
      {"20240315T0900", {}, floating, timed(TimeKind::floating, 2024, 3, 15, 32400)},
      {"20240315T235960", {}, floating, timed(TimeKind::floating, 2024, 3, 15, 86399)},
      {"20240315T240000", {}, floating, std::nullopt},
      {"20240230T090000", {}, floating, std::nullopt},
      {" 20240315T090000z ", {{"TZID", "europe/berlin"}}, zoned, timed(TimeKind::utc, 2024, 3, 15, 32400)},
      {"20240315T090000", {{"TZID", "Etc/UTC"}}, zoned, timed(TimeKind::utc, 2024, 3, 15, 32400)},
      {"20240315T090000", {{"TZID", "utc"}}, zoned, timed(TimeKind::utc, 2024, 3, 15, 32400)},
      {"20240315T090000", {{"TZID", "Coordinated Universal Time"}}, floating, timed(TimeKind::utc, 2024, 3, 15, 32400)},
      {"20240315T090000", {{"TZID", "Europe/Berlin"}}, floating, timed(TimeKind::zoned, 2024, 3, 15, 32400, 0)},
      {"20240315T090000", {{"TZID", "Mars/Base"}}, zoned, timed(TimeKind::floating, 2024, 3, 15, 32400)},
      {"20240315T090000", {}, zoned, timed(TimeKind::zoned, 2024, 3, 15, 32400, 0)},
      {"20240105T090000Z/PT1H", {{"VALUE", "PERIOD"}}, floating, timed(TimeKind::utc, 2024, 1, 5, 32400)},
      {"20240105/20240106", {}, floating, all_day(2024, 1, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_date_value(c.value, c.params, feed.zones, c.fallback), c.expected) << c.value;
  }
}

TEST(ParseDateValue, FeedZoneNamedUtcWinsOverTheUtcName) {
  const CalendarFeed feed = read_feed("BEGIN:VTIMEZONE\nTZID:UTC\nBEGIN:STANDARD\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n");
  // The parameter does not pass through split_param here, so its quotes are still there and must
  // be ignored when it is compared with the zone's name.
  auto time = parse_date_value("20240315T090000", {{"TZID", "\"UTC\""}}, feed.zones, {});
  ASSERT_TRUE(time);
  EXPECT_EQ(time->kind, TimeKind::zoned);
}

// The first number is the whole length in seconds, the second the part written in weeks and days,
// counted in days. P1DT2H is 86400 + 7200 = 93600 seconds with 1 day; PT48H is as long as two days
// but has 0, because it is written in hours.
TEST(ParseEventDuration, ReadsWeeksDaysAndClockParts) {
  struct Case {
    std::string_view text;
    std::optional<EventDuration> duration; // whole seconds, of which whole days
  };
  // A sign negates both numbers, and repeated units add up: P1D2D is 3 days or 259200 seconds. A
  // second T does not end a number, so PT1T2H reads as 12 hours. The largest 64-bit number of
  // weeks can be read but not multiplied, so both fields stop at INT64_MAX; the twenty digits
  // before D do not fit 64 bits and give none.
  const Case cases[] = {
      {"PT1H30M", {{5400, 0}}},
      {"-PT15M", {{-900, 0}}},
      {"P2W", {{1209600, 14}}},
      {"P1DT2H", {{93600, 1}}},
      {"-P1DT2H", {{-93600, -1}}},
      {"PT1H5", std::nullopt},
      {"P1Y", std::nullopt},
      {"P", {{0, 0}}},
      {"PT", {{0, 0}}},
      {"P1D2D", {{259200, 3}}},
      {"PT1H1D", {{90000, 1}}},
      {"P1M", std::nullopt},
      {"p1dt1h1m1s", {{90061, 1}}},
      {"+PT10S", {{10, 0}}},
      {"1D", std::nullopt},
      {"PT1T2H", {{12 * 3600, 0}}},
      {"PT48H", {{172800, 0}}},
      {"P9223372036854775807W", {{INT64_MAX, INT64_MAX}}},
      {"P99999999999999999999D", std::nullopt},
      {"PTH", std::nullopt},
      {"P1D ", {{86400, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_event_duration(c.text), c.duration) << c.text;
}

// Five events go in and three come out: the one without DTSTART and the one whose date has seven
// digits are dropped, so the indexes below count only the events that were kept.
TEST(ReadEvent, FillsDefaultsAndSkipsEventsWithoutReadableStart) {
  const CalendarFeed feed = read_feed(kBerlinZone +
                                  "BEGIN:VEVENT\nSUMMARY:no start\nEND:VEVENT\n"
                                  "BEGIN:VEVENT\nDTSTART;VALUE=DATE:2024031\nEND:VEVENT\n"
                                  "BEGIN:VEVENT\nDTSTART;TZID=Europe/Berlin: 20240102T090000 \nSUMMARY:Standup\n"
                                  "DTEND:20240102T100000\nDURATION:PT5H\nSTATUS:cancelled\nEND:VEVENT\n"
                                  "BEGIN:VEVENT\nDTSTART:20240102T090000\nSUMMARY:   \nUID:  \nDTEND:bad\n"
                                  "DURATION:-PT15M\nSTATUS:CANCELED\nRECURRENCE-ID:junk\nRRULE:BYDAY=MO\nEND:VEVENT\n"
                                  "BEGIN:VEVENT\nDTSTART:20240102T090000Z\nSUMMARY:\\,\nUID: u-1 \nDTEND:20240102T100000\n"
                                  "LOCATION:Room \\;1\nRRULE:FREQ=DAILY\nRECURRENCE-ID:20240103T090000\nEND:VEVENT\n");
  ASSERT_EQ(feed.events.size(), 3u);

  const CalendarEvent& standup = feed.events[0];
  EXPECT_EQ(standup.start, timed(TimeKind::zoned, 2024, 1, 2, 32400, 0));
  // DTEND wins over DURATION, so the end is 10:00 and not five hours after the start. It names no
  // zone and takes the one of DTSTART.
  EXPECT_EQ(standup.end, EventEnd(timed(TimeKind::zoned, 2024, 1, 2, 36000, 0)));
  EXPECT_EQ(standup.summary, "Standup");
  // Without a UID, one is made from the summary, an @ and the trimmed text of DTSTART.
  EXPECT_EQ(standup.uid, "Standup@20240102T090000");
  EXPECT_TRUE(standup.cancelled);
  EXPECT_FALSE(standup.location);

  // A SUMMARY or UID of white space counts as missing. The unreadable DTEND gives way to DURATION,
  // whose negative length becomes zero. CANCELED with one L does not cancel the event, and a rule
  // without FREQ is dropped.
  const CalendarEvent& blank = feed.events[1];
  EXPECT_EQ(blank.summary, "Untitled event");
  EXPECT_EQ(blank.uid, "Untitled event@20240102T090000");
  EXPECT_EQ(blank.end, EventEnd(EventDuration{0}));
  EXPECT_FALSE(blank.cancelled);
  EXPECT_FALSE(blank.recurrence_id);
  EXPECT_FALSE(blank.rrule);

  // The start is in UTC, so DTEND and RECURRENCE-ID, written without Z or TZID, are read as UTC
  // too. Backslash escapes are resolved, which leaves a summary of a single comma.
  const CalendarEvent& utc = feed.events[2];
  EXPECT_EQ(utc.summary, ",");
  EXPECT_EQ(utc.uid, "u-1");
  EXPECT_EQ(utc.end, EventEnd(timed(TimeKind::utc, 2024, 1, 2, 36000)));
  EXPECT_EQ(utc.location, "Room ;1");
  ASSERT_TRUE(utc.rrule);
  EXPECT_EQ(utc.recurrence_id, timed(TimeKind::utc, 2024, 1, 3, 32400));
}

TEST(ReadEvent, CollectsExdatesAndRdatesOfEveryLine) {
  const CalendarFeed feed = read_feed(kBerlinZone +
                                  "BEGIN:VEVENT\nDTSTART;TZID=Europe/Berlin:20240101T090000\n"
                                  "EXDATE:20240101T090000,garbage,20240108T090000\n"
                                  "EXDATE;VALUE=DATE:20240115,20240122\n"
                                  "RDATE;VALUE=PERIOD:20240105T090000Z/PT1H,20240107T090000Z/20240107T100000Z\n"
                                  "RDATE;TZID=Mars/Base:20240106T090000,20240108T090000/bad\n"
                                  "DTEND;TZID=Nowhere:20240101T100000\nEND:VEVENT\n");
  ASSERT_EQ(feed.events.size(), 1u);
  const CalendarEvent& event = feed.events[0];
  // Values from both EXDATE lines are joined in document order, and garbage costs only itself. The
  // first line names no zone and follows DTSTART to index 0.
  EXPECT_EQ(event.exdates, (std::vector<EventTime>{timed(TimeKind::zoned, 2024, 1, 1, 32400),
                                                   timed(TimeKind::zoned, 2024, 1, 8, 32400), all_day(2024, 1, 15),
                                                   all_day(2024, 1, 22)}));
  // A period ends either with a duration, here PT1H as 3600 seconds and 0 days, or with a second
  // date-time. When the part after the slash cannot be read, the start is kept with NoEnd.
  EXPECT_EQ(event.rdates,
            (std::vector<RecurrenceDate>{
                {timed(TimeKind::utc, 2024, 1, 5, 32400), EventDuration{3600, 0}},
                {timed(TimeKind::utc, 2024, 1, 7, 32400), timed(TimeKind::utc, 2024, 1, 7, 36000)},
                {timed(TimeKind::floating, 2024, 1, 6, 32400), NoEnd{}},
                {timed(TimeKind::floating, 2024, 1, 8, 32400), NoEnd{}}}));
  // An unknown TZID makes the end floating although the start is zoned; it does not fall back to
  // the start's zone.
  EXPECT_EQ(event.end, EventEnd(timed(TimeKind::floating, 2024, 1, 1, 36000)));
  // Pins the order of the variant: a date-time end is its second alternative.
  EXPECT_EQ(event.end.index(), 1u);
}

// A feed may hold a line of megabytes: an event keeps what a card can show,
// and a link that long leads to no meeting.
TEST(ReadEvent, HugeTextsAreKeptToTheirBeginningAndHugeLinksAreNoMeetingLinks) {
  std::string summary = "  Plan\\, review ";
  for (int i = 0; i < 100000; ++i) summary += "\xC3\xA9";  // two bytes each
  // At 18 + 3000 bytes this link is still kept whole as a location, but it is too long for a
  // meeting link, so the search must go on to the next link in the description.
  const std::string long_link = "https://zoom.us/j/" + std::string(3000, '1');
  const CalendarFeed feed = read_feed("BEGIN:VEVENT\nDTSTART:20240101T090000Z\nSUMMARY:" + summary +
                                     "\nLOCATION:" + long_link + "\nDESCRIPTION:see " + long_link +
                                     " or https://meet.jit.si/standup\nEND:VEVENT\n");
  ASSERT_EQ(feed.events.size(), 1u);
  const CalendarEvent& event = feed.events[0];
  // The limit counts bytes after trimming and unescaping. This beginning takes 13 bytes and each
  // added character two, so the loop ends at the limit or one byte below it and never splits a
  // character.
  std::string kept = "Plan, review ";
  while (kept.size() + 2 <= kMaxEventTextBytes) kept += "\xC3\xA9";
  EXPECT_EQ(event.summary, kept) << "cut on a character";
  EXPECT_EQ(event.location, long_link);
  EXPECT_EQ(event.link, (MeetingLink{"https://meet.jit.si/standup", "Jitsi"}));
}

// Zones that events name but the feed does not define are appended in the order they are met:
// Berlin is 0, America/New_York 1 and Asia/Tokyo 2. A path in front of the zone name is ignored.
TEST(ReadEvent, ZonesNamedButNotDefinedComeFromTheTimeZoneDatabase) {
  const CalendarFeed feed = read_feed(
      kBerlinZone +
      "BEGIN:VEVENT\nDTSTART;TZID=America/New_York:20240102T090000\n"
      "EXDATE;TZID=/mozilla.org/20070129_1/Asia/Tokyo:20240103T090000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nDTSTART;TZID=\"/softwarestudio.org/Olson_20011030_5/America/New_York\":20240102T090000\n"
      "DTEND;TZID=/Europe/Berlin:20240102T100000\nRDATE;TZID=Etc/UTC:20240104T090000\n"
      "RECURRENCE-ID;TZID=Mars/Base:20240102T090000\nEND:VEVENT\n");
  // Etc/UTC and Mars/Base add no entry: the first is read as plain UTC, the second is not found
  // and gives a floating time.
  ASSERT_EQ(feed.zones.size(), 3u);
  EXPECT_EQ(feed.zones[1].tzid, "America/New_York");
  // A database zone has no observances and carries a database pointer instead; the zone defined by
  // the feed has a null pointer.
  EXPECT_TRUE(feed.zones[1].observances.empty());
  EXPECT_NE(feed.zones[1].database, nullptr);
  EXPECT_EQ(feed.zones[2].tzid, "Asia/Tokyo");
  EXPECT_EQ(feed.zones[0].database, nullptr);
  ASSERT_EQ(feed.events.size(), 2u);
  EXPECT_EQ(feed.events[0].start, timed(TimeKind::zoned, 2024, 1, 2, 32400, 1));
  EXPECT_EQ(feed.events[0].exdates, (std::vector<EventTime>{timed(TimeKind::zoned, 2024, 1, 3, 32400, 2)}));
  // The same database zone is reused; the feed's own zone wins over the database.
  const CalendarEvent& second = feed.events[1];
  EXPECT_EQ(second.start, timed(TimeKind::zoned, 2024, 1, 2, 32400, 1));
  EXPECT_EQ(second.end, EventEnd(timed(TimeKind::zoned, 2024, 1, 2, 36000, 0)));
  EXPECT_EQ(second.rdates.at(0).start, timed(TimeKind::utc, 2024, 1, 4, 32400));
  EXPECT_EQ(second.recurrence_id, timed(TimeKind::floating, 2024, 1, 2, 32400));
}

// Four zones go in and one comes out. A blank TZID, a child that is neither STANDARD nor DAYLIGHT,
// and the offset +1, too short to read, each cost their zone.
TEST(ReadZone, NeedsANameAndAReadableObservance) {
  const CalendarFeed feed = read_feed(
      "BEGIN:VTIMEZONE\nTZID:  \nBEGIN:STANDARD\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n"
      "BEGIN:VTIMEZONE\nTZID:Alarm only\nBEGIN:VALARM\nTZOFFSETTO:+0100\nEND:VALARM\nEND:VTIMEZONE\n"
      "BEGIN:VTIMEZONE\nTZID:Broken\nBEGIN:DAYLIGHT\nTZOFFSETTO:+1\nEND:DAYLIGHT\nEND:VTIMEZONE\n"
      "BEGIN:VTIMEZONE\nTZID: \"W. Europe Standard Time\" \nBEGIN:STANDARD\nTZOFFSETTO:+0100\nEND:STANDARD\n"
      "BEGIN:X-OTHER\nTZOFFSETTO:+0500\nEND:X-OTHER\nBEGIN:DAYLIGHT\nTZOFFSETTO:+0200\nEND:DAYLIGHT\nEND:VTIMEZONE\n");
  ASSERT_EQ(feed.zones.size(), 1u);
  EXPECT_EQ(feed.zones[0].tzid, "W. Europe Standard Time");
  // X-OTHER is passed over, so the DAYLIGHT block is observance 1 and its +0200 gives 2 * 3600 =
  // 7200 seconds.
  ASSERT_EQ(feed.zones[0].observances.size(), 2u);
  EXPECT_EQ(feed.zones[0].observances[1].offset_to, 7200);
}

} // namespace
} // namespace pivra
