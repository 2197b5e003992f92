// The recurrence examples of RFC 5545 (section 3.8.5.3) for every rule form
// the reader implements, listed end to end: the feed text with its New York
// TZID and no VTIMEZONE, the window, and the instants turned back into New
// York wall-clock dates by the date library rather than by the reader.

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calendar/calendar_values.h"
#include "core/calendar/occurrences.h"

namespace pivra {
namespace {

date::sys_days day_of(std::string_view yyyymmdd) {
  // Expects eight digits that form a real date; the parse result is dereferenced unchecked.
  const CivilDate d = *parse_date_text(yyyymmdd);
  // A sys_days value is a count of days, so runs can be stepped and compared without regard to
  // month lengths.
  return date::sys_days(date::year(d.year) / d.month / d.day);
}

std::string day_text(date::sys_days day) {
  // Turns the day count back into year, month and day, the form in which both sides of the
  // comparison are written.
  const date::year_month_day ymd(day);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

// "19970902,19970910-19970915,19970902-19971223/7": single dates, runs of
// days, and runs with a step in days.
std::vector<date::sys_days> expand_dates(std::string_view list) {
  std::vector<date::sys_days> out;
  // Each pass takes one item off the front. Items must be in ascending order, since list_example
  // uses the last date as the end of an endless rule.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // Without a further comma the rest is set to empty explicitly; npos + 1 wraps to 0 and would
    // hand back the whole list again, so the loop would not end.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // Eight characters are a single date; anything else is taken as a run.
    if (item.size() == 8) {
      out.push_back(day_of(item));
      continue;
    }
    // A run is 17 characters, two dates and a dash. A longer item has its slash at index 17 and
    // the step from index 18, as the 7 in 19970902-19971223/7; without one the step is a single
    // day.
    const int step = item.size() > 17 ? std::stoi(std::string(item.substr(18))) : 1;
    // The last date is included: 19970902-19971104/7 spans 63 days, nine steps, and gives ten
    // dates.
    for (date::sys_days d = day_of(item.substr(0, 8)); d <= day_of(item.substr(9, 8)); d += date::days(step)) {
      out.push_back(d);
    }
  }
  return out;
}

// Puts the expected days into the same text form that list_example returns, so the two lists
// compare directly.
std::vector<std::string> day_texts(const std::vector<date::sys_days>& days) {
  std::vector<std::string> out;
  for (date::sys_days day : days) out.push_back(day_text(day));
  return out;
}

// One rule with its start and the dates it must give. The dates are in the compact form that
// expand_dates reads.
struct Example {
  std::string_view what;
  std::string_view dtstart; // New York wall-clock time
  std::string_view rule;
  std::string_view dates; // as the RFC lists them, each at 09:00 New York time
  // Decides where the listing stops: an endless rule is cut after its last listed date, any other
  // has to stop by itself.
  bool forever = false;   // the RFC lists the first dates of an endless rule
  // Used where the start is not a date of the rule. The start is listed regardless, so Friday the
  // 13th, started on Tuesday 2 September, needs it excluded to give only the Fridays.
  std::string_view exdate = {};
};

// Lists the example's occurrences from its first day up to the day after its
// last listed date (endless rules) or up to 2010 (rules that end by themselves).
std::vector<std::string> list_example(const Example& example) {
  // The text uses CRLF line ends and goes through the reader whole, so parsing is exercised along
  // with the expansion.
  std::string text = fmt::format(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:example\r\nDTSTART;TZID=America/New_York:{}\r\nRRULE:{}\r\n",
      example.dtstart, example.rule);
  if (!example.exdate.empty()) text += fmt::format("EXDATE;TZID=America/New_York:{}\r\n", example.exdate);
  text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  // std::get throws if the reader returned something other than a component, so unreadable text
  // fails the test at this point.
  const CalendarFeed feed = read_calendar_feed(std::get<CalendarComponent>(read_calendar_text(text)));

  const auto first = day_of(example.dtstart.substr(0, 8));
  // The end is exclusive, hence the extra day. For rules with COUNT or UNTIL the window stays open
  // until 2010, so instances past their proper end would appear as surplus dates.
  const auto end = example.forever ? expand_dates(example.dates).back() + date::days(1)
                                   : date::sys_days(date::year(2010) / 1 / 1);
  // UTC midnights work as bounds because 09:00 in New York is 13:00Z or 14:00Z, on the same date.
  // With 26 February 1998 as the last date the window closes at 00:00Z on the 27th, after that
  // day's instance and before the next.
  const ListingWindow window{first.time_since_epoch().count() * 86400000LL,
                             end.time_since_epoch().count() * 86400000LL};
  // The local zone differs from the event's zone on purpose. If the TZID were ignored, 09:00 would
  // be read as UTC and come out as 05:00 or 04:00 in New York.
  const auto utc = named_local_zone("Etc/UTC");

  std::vector<std::string> out;
  const date::time_zone* new_york = date::locate_zone("America/New_York");
  // Calls the per-feed step directly, because calendar_occurrences works out its window from now
  // and could not span several years.
  for (const Occurrence& o : feed_occurrences(feed, window, expansion_range(window), *utc)) {
    const auto local = new_york->to_local(date::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(o.start)));
    // Splits the local time into its midnight and the time since then, which the next line breaks
    // into hours and minutes.
    const auto day = date::floor<date::days>(local);
    const date::hh_mm_ss time(local - day);
    // The local day is relabelled as a sys_days with the same day count, so day_text prints the
    // New York date without a zone shift.
    const std::string text = day_text(date::sys_days(day.time_since_epoch()));
    // A wrong hour is added to the text, so an occurrence on the right date but shifted by
    // daylight saving still fails, and the message says why.
    out.push_back(time.hours().count() == 9 && time.minutes().count() == 0 ? text : text + " not at 09:00");
  }
  return out;
}

// A date that does not exist is skipped without using up COUNT: BYMONTHDAY=15,30 with COUNT=5 goes
// from 15 February to 15 March and ends on 30 March. UNTIL=19971224T000000Z makes 23 December the
// last day, because the instance of the 24th is at 14:00Z.
TEST(RecurrenceExamples, ListTheDatesOfTheRfc) {
  // BYSETPOS picks from the sorted dates of a period, not from the order of BYDAY: October 1997
  // has Wednesday 1, Thursday 2 and Tuesday 7, so position 3 is the 7th. In a yearly rule without
  // BYMONTH, 20MO counts through the year: the first Monday of 1997 is 6 January and 19 weeks
  // later is 19 May. INTERVAL=18 steps from September 1997 to March 1999, where the six days
  // already listed leave four of COUNT=10.
  const Example examples[] = {
      {"daily for 10 occurrences", "19970902T090000", "FREQ=DAILY;COUNT=10", "19970902-19970911"},
      {"daily until December 24, 1997", "19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000Z", "19970902-19971223"},
      {"every other day", "19970902T090000", "FREQ=DAILY;INTERVAL=2", "19970902-19971201/2", true},
      {"every 10 days, 5 occurrences", "19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5",
       "19970902,19970912,19970922,19971002,19971012"},
      {"every day in January for 3 years, yearly form", "19980101T090000",
       "FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA",
       "19980101-19980131,19990101-19990131,20000101-20000131"},
      {"every day in January for 3 years, daily form", "19980101T090000",
       "FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1", "19980101-19980131,19990101-19990131,20000101-20000131"},
      {"weekly for 10 occurrences", "19970902T090000", "FREQ=WEEKLY;COUNT=10", "19970902-19971104/7"},
      {"weekly until December 24, 1997", "19970902T090000", "FREQ=WEEKLY;UNTIL=19971224T000000Z",
       "19970902-19971223/7"},
      {"every other week", "19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU", "19970902-19980217/14", true},
      {"Tuesday and Thursday for five weeks, until form", "19970902T090000",
       "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH",
       "19970902,19970904,19970909,19970911,19970916,19970918,19970923,19970925,19970930,19971002"},
      {"Tuesday and Thursday for five weeks, count form", "19970902T090000",
       "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
       "19970902,19970904,19970909,19970911,19970916,19970918,19970923,19970925,19970930,19971002"},
      {"every other week on Monday, Wednesday and Friday until December 24", "19970901T090000",
       "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
       "19970901,19970903,19970905,19970915,19970917,19970919,19970929,19971001,19971003,19971013,19971015,"
       "19971017,19971027,19971029,19971031,19971110,19971112,19971114,19971124,19971126,19971128,19971208,"
       "19971210,19971212,19971222"},
      {"every other week on Tuesday and Thursday, 8 occurrences", "19970902T090000",
       "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
       "19970902,19970904,19970916,19970918,19970930,19971002,19971014,19971016"},
      {"first Friday for 10 occurrences", "19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
       "19970905,19971003,19971107,19971205,19980102,19980206,19980306,19980403,19980501,19980605"},
      {"first Friday until December 24", "19970905T090000", "FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR",
       "19970905,19971003,19971107,19971205"},
      {"every other month on the first and last Sunday", "19970907T090000",
       "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
       "19970907,19970928,19971102,19971130,19980104,19980125,19980301,19980329,19980503,19980531"},
      {"second-to-last Monday for 6 months", "19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
       "19970922,19971020,19971117,19971222,19980119,19980216"},
      {"third-to-last day of the month", "19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3",
       "19970928,19971029,19971128,19971229,19980129,19980226", true},
      {"the 2nd and 15th for 10 occurrences", "19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
       "19970902,19970915,19971002,19971015,19971102,19971115,19971202,19971215,19980102,19980115"},
      {"first and last day of the month for 10 occurrences", "19970930T090000",
       "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
       "19970930,19971001,19971031,19971101,19971130,19971201,19971231,19980101,19980131,19980201"},
      {"every 18 months on the 10th to 15th", "19970910T090000",
       "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "19970910-19970915,19990310-19990313"},
      {"every Tuesday, every other month", "19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
       "19970902-19970930/7,19971104-19971125/7,19980106-19980127/7,19980303-19980331/7", true},
      {"June and July for 10 occurrences", "19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
       "19970610,19970710,19980610,19980710,19990610,19990710,20000610,20000710,20010610,20010710"},
      {"every other year in January to March", "19970310T090000", "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
       "19970310,19990110,19990210,19990310,20010110,20010210,20010310,20030110,20030210,20030310"},
      {"every 20th Monday of the year", "19970519T090000", "FREQ=YEARLY;BYDAY=20MO", "19970519,19980518,19990517",
       true},
      {"every Thursday in March", "19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
       "19970313-19970327/7,19980305-19980326/7,19990304-19990325/7", true},
      {"every Thursday in June, July and August", "19970605T090000", "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
       "19970605-19970828/7,19980604-19980827/7,19990603-19990826/7", true},
      {"every Friday the 13th", "19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
       "19980213,19980313,19981113,19990813,20001013", true, "19970902T090000"},
      {"the first Saturday that follows the first Sunday", "19970913T090000",
       "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
       "19970913,19971011,19971108,19971213,19980110,19980207,19980307,19980411,19980509,19980613", true},
      {"election day every 4 years", "19961105T090000",
       "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "19961105,20001107,20041102", true},
      {"the third Tuesday, Wednesday or Thursday for 3 months", "19970904T090000",
       "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", "19970904,19971007,19971106"},
      {"the second-to-last weekday", "19970929T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
       "19970929,19971030,19971127,19971230,19980129,19980226,19980330", true},
      {"weeks starting on Monday", "19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
       "19970805,19970810,19970819,19970824"},
      {"weeks starting on Sunday", "19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
       "19970805,19970817,19970819,19970831"},
      {"February 30 is ignored", "20070115T090000", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5",
       "20070115,20070130,20070215,20070315,20070330"},
  };
  for (const Example& example : examples) {
    // Whole lists are compared, so order matters as well as content, and a failing row prints its
    // description and rule while the others still run.
    EXPECT_EQ(list_example(example), day_texts(expand_dates(example.dates))) << example.what << ": " << example.rule;
  }
}

} // namespace
} // namespace pivra
