// Small calendars written the way calendar programs really write them: zones
// named but not defined, times in a skipped hour, durations in days across a
// daylight-saving change, extra dates given as periods, misspelled END lines.
// Each is listed end to end and compared in full, instants in UTC.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/calendar/calendar_testing.h"
#include "core/calendar/calendar_values.h"
#include "core/calendar/occurrences.h"

namespace pivra {
namespace {

// One calendar with the machine and moment it is read on. The expected lines depend on all three,
// since the zone fixes floating times and the moment fixes the window.
struct Case {
  std::string_view what;
  std::string calendar; // between BEGIN:VCALENDAR and END:VCALENDAR
  // Applies to times without a usable zone of their own; it must be a name the zone lookup knows,
  // because the result is dereferenced unchecked.
  std::string_view machine_zone;
  std::string_view now; // UTC
  // Each line holds key, start, end and title, in the order the listing returns them.
  std::vector<std::string> expected;
};

std::vector<std::string> listed(const Case& c) {
  const CalendarFeed feed = feed_of(c.calendar);
  const auto zone = named_local_zone(c.machine_zone);
  // The text must be a valid date-time. Its seconds are scaled to the Unix milliseconds that the
  // listing takes.
  const auto now = static_cast<std::uint64_t>(epoch_seconds(*parse_date_time_text(c.now)) * 1000);
  std::vector<std::string> out;
  // The window opens ten minutes before now, so a calendar's events have to start between then and
  // 36 hours after now to be listed.
  for (const Occurrence& o : calendar_occurrences({feed}, now - 600000, now, *zone)) {
    out.push_back(fmt::format("{} {} {} {}", o.key, utc_minutes(o.start), utc_minutes(o.end), o.title));
  }
  return out;
}

// An unknown TZID falls back to the machine's zone: 10:00 under Mars/Olympus_Mons on a Tokyo
// machine is 01:00Z. In the skipped hour the earlier offset applies, so 02:30 in Berlin on 31
// March is read at +01:00 as 01:30Z. The Deploy event ends at 04:00 summer time, 02:00Z, and so
// lasts 30 minutes although its wall-clock times are 90 minutes apart.
TEST(RealWorldFeeds, AreListedAtTheirRealTimes) {
  // Days of a DURATION are added on the wall clock first and hours afterwards in real time. P1DT2H
  // from 10:00 on 30 March reaches 10:00 summer time on the 31st, 08:00Z, and then 10:00Z. P1D
  // from 09:00 in Berlin is 23 hours, while the same duration from a UTC start is 24. A plain
  // RDATE takes the event's own length, fifteen minutes, unlike the periods beside it.
  const std::vector<Case> cases = {
      {"zones named by TZID without a VTIMEZONE are read in that zone; an unknown one stays floating",
       "BEGIN:VEVENT\nUID:ny\nSUMMARY:New York call\nDTSTART;TZID=America/New_York:20240327T090000\n"
       "DTEND;TZID=America/New_York:20240327T100000\nEND:VEVENT\n"
       "BEGIN:VEVENT\nUID:moz\nSUMMARY:Prefixed\nDTSTART;TZID=/mozilla.org/20070129_1/Europe/Berlin:20240327T150000\n"
       "DURATION:PT30M\nEND:VEVENT\n"
       "BEGIN:VEVENT\nUID:slash\nSUMMARY:Leading slash\nDTSTART;TZID=\"/Europe/London\":20240327T180000\nEND:VEVENT\n"
       "BEGIN:VEVENT\nUID:mars\nSUMMARY:Unknown zone\nDTSTART;TZID=Mars/Olympus_Mons:20240328T100000\nEND:VEVENT\n",
       "Asia/Tokyo",
       "20240327T120000",
       {"ny#1711544400000 2024-03-27T13:00Z 2024-03-27T14:00Z New York call",
        "moz#1711548000000 2024-03-27T14:00Z 2024-03-27T14:30Z Prefixed",
        "slash#1711562400000 2024-03-27T18:00Z 2024-03-27T18:00Z Leading slash",
        "mars#1711587600000 2024-03-28T01:00Z 2024-03-28T01:00Z Unknown zone"}},
      {"a time in the skipped hour is read with the offset before the gap, whatever the zone's source",
       kBerlinVtimezone +
           "BEGIN:VEVENT\nUID:deploy\nSUMMARY:Deploy\nDTSTART;TZID=Europe/Berlin:20240331T023000\n"
           "DTEND;TZID=Europe/Berlin:20240331T040000\nEND:VEVENT\n"
           "BEGIN:VEVENT\nUID:vienna\nSUMMARY:Vienna\nDTSTART;TZID=Europe/Vienna:20240331T021500\nEND:VEVENT\n"
           "BEGIN:VEVENT\nUID:floating\nSUMMARY:Floating\nDTSTART:20240331T023000\nDURATION:PT1H\nEND:VEVENT\n",
       "Europe/Berlin",
       "20240330T233000",
       {"vienna#1711847700000 2024-03-31T01:15Z 2024-03-31T01:15Z Vienna",
        "deploy#1711848600000 2024-03-31T01:30Z 2024-03-31T02:00Z Deploy",
        "floating#1711848600000 2024-03-31T01:30Z 2024-03-31T02:30Z Floating"}},
      {"the same in New York's database zone",
       "BEGIN:VEVENT\nUID:ny\nSUMMARY:Early\nDTSTART;TZID=America/New_York:20240310T023000\nEND:VEVENT\n",
       "Europe/Berlin",
       "20240310T050000",
       {"ny#1710055800000 2024-03-10T07:30Z 2024-03-10T07:30Z Early"}},
      {"days and weeks of a DURATION keep the wall-clock time across the change; hours are exact",
       kBerlinVtimezone +
           "BEGIN:VEVENT\nUID:day\nSUMMARY:Day\nDTSTART;TZID=Europe/Berlin:20240330T090000\nDURATION:P1D\nEND:VEVENT\n"
           "BEGIN:VEVENT\nUID:mixed\nSUMMARY:Mixed\nDTSTART:20240330T100000\nDURATION:P1DT2H\nEND:VEVENT\n"
           "BEGIN:VEVENT\nUID:utc\nSUMMARY:Utc\nDTSTART:20240330T110000Z\nDURATION:P1D\nEND:VEVENT\n",
       "Europe/Berlin",
       "20240330T070000",
       {"day#1711785600000 2024-03-30T08:00Z 2024-03-31T07:00Z Day",
        "mixed#1711789200000 2024-03-30T09:00Z 2024-03-31T10:00Z Mixed",
        "utc#1711796400000 2024-03-30T11:00Z 2024-03-31T11:00Z Utc"}},
      {"a week across New York's change ends at the same wall-clock time",
       "BEGIN:VEVENT\nUID:week\nSUMMARY:Week\nDTSTART;TZID=America/New_York:20240308T000000\nDURATION:P1W\n"
       "END:VEVENT\n",
       "Europe/Berlin",
       "20240308T050000",
       {"week#1709874000000 2024-03-08T05:00Z 2024-03-15T04:00Z Week"}},
      {"an extra date given as a period lasts its own period",
       "BEGIN:VEVENT\nUID:r\nSUMMARY:Review\nDTSTART:20240327T090000Z\nDTEND:20240327T091500Z\n"
       "RDATE;VALUE=PERIOD:20240327T170000Z/PT1H,20240328T080000Z/20240328T083000Z\n"
       "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20240327T200000/20240327T213000\n"
       "RDATE:20240328T120000Z\nEND:VEVENT\n",
       "Europe/Berlin",
       "20240327T085500",
       {"r#1711530000000 2024-03-27T09:00Z 2024-03-27T09:15Z Review",
        "r#1711558800000 2024-03-27T17:00Z 2024-03-27T18:00Z Review",
        "r#1711566000000 2024-03-27T19:00Z 2024-03-27T20:30Z Review",
        "r#1711612800000 2024-03-28T08:00Z 2024-03-28T08:30Z Review",
        "r#1711627200000 2024-03-28T12:00Z 2024-03-28T12:15Z Review"}},
      {"a misspelled END costs at most its own component",
       "BEGIN:VTIMEZONE\nTZID:Custom\nBEGIN:STANDARD\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZON\n"
       "BEGIN:VTODO\nUID:todo\nSUMMARY:Todo\nEND:VTOOD\n"
       "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART;TZID=Custom:20240327T170000\nEND:VEVENT\n"
       "BEGIN:VEVENT\nUID:b\nSUMMARY:B\nDTSTART:20240327T150000Z\nEND:VEVNT\n"
       "BEGIN:VEVENT\nUID:c\nSUMMARY:C\nDTSTART:20240327T160000Z\nEND:VEVENT\n",
       "Europe/Berlin",
       "20240327T120000",
       {"a#1711548000000 2024-03-27T14:00Z 2024-03-27T14:00Z A",
        "b#1711551600000 2024-03-27T15:00Z 2024-03-27T15:00Z B",
        "c#1711555200000 2024-03-27T16:00Z 2024-03-27T16:00Z C"}},
  };
  // Every calendar runs even after an earlier one fails. In the last one, Custom must survive its
  // misspelled END for event a to land on 14:00Z, 17:00 less three hours, and b must be closed
  // without swallowing c.
  for (const Case& c : cases) EXPECT_EQ(listed(c), c.expected) << c.what;
}

} // namespace
} // namespace pivra
