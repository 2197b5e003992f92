/*
 * Generates one iCalendar text from a fixed random seed and keeps it for the whole process, so
 * that the benchmarks work on the same input. The event loop and the rule chooser draw from one
 * shared generator, which means that adding, removing or moving a single draw changes the events
 * after it. Times are computed in UTC milliseconds and only become calendar text at the end.
 */
#pragma once
// The benchmarks' generated feed: 5,000 events around 2024-03-27 12:00 UTC,
// 500 of them recurring series that began up to five years ago, a quarter in
// UTC and the rest in a Berlin VTIMEZONE, each with a meeting link.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar/civil_date.h"

namespace pivra::bench {

inline constexpr std::int64_t kNowMs = 1711540800000; // 2024-03-27T12:00:00Z
// kEvents / kSeries is the step between series: 5000 / 500 = 10, so events 0, 10, 20 and so on
// recur. kSeries must not exceed kEvents, or the step becomes 0 and the modulo divides by it.
inline constexpr int kEvents = 5000;
inline constexpr int kSeries = 500;

inline constexpr std::string_view kBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// A linear congruential generator whose modulus is the natural 64-bit wraparound. The low bits of
// such a state repeat quickly, so the upper 31 are used. The bound must not be 0; results run from
// 0 to bound - 1.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t next(std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  }
};

// Writes the seconds as 00, which loses nothing for the quarter-hour times passed here. With
// t.seconds = 36900 the clock part is 36900 / 3600 = 10 and 615 % 60 = 15, so T101500.
inline std::string stamp(std::int64_t ms) {
  const auto t = *utc_date_time_of_ms(ms);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}00", t.date.year, t.date.month, t.date.day, t.seconds / 3600,
                     t.seconds / 60 % 60);
}

inline std::string series_rule(Random& random, int i) {
  static constexpr std::string_view kDays[] = {"MO", "TU", "WE", "TH", "FR"};
  switch (i % 10) {
    case 0: case 1: case 2: return fmt::format("FREQ=WEEKLY;BYDAY={}", kDays[random.next(5)]);
    case 3: return "FREQ=WEEKLY;BYDAY=MO,WE,FR";
    case 4: case 5: return "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR";
    case 6: return fmt::format("FREQ=MONTHLY;BYDAY={}{}", 1 + random.next(4), kDays[random.next(5)]);
    case 7: return "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;UNTIL=20301231T000000Z";
    case 8: return fmt::format("FREQ=WEEKLY;COUNT={};BYDAY={}", 100 + random.next(300), kDays[random.next(5)]);
    default: return "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1";
  }
}

inline std::string generate_feed() {
  Random random;
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
  text += kBerlinZone;
  for (int i = 0; i < kEvents; ++i) {
    const bool series = i % (kEvents / kSeries) == 0;
    const std::int64_t day = 86400000;
    // Series start 30 to 1854 days back, single events from 90 days before to 89 days after. The
    // draw is made signed before 90 is subtracted, since an unsigned result would wrap.
    std::int64_t start = series ? kNowMs - static_cast<std::int64_t>(30 + random.next(5 * 365)) * day
                                : kNowMs + (static_cast<std::int64_t>(random.next(180)) - 90) * day;
    // Rounds down to midnight UTC, then adds a time from 07:00 to 17:45 in quarter-hour steps.
    start = start / day * day + static_cast<std::int64_t>(7 + random.next(11)) * 3600000 +
            static_cast<std::int64_t>(random.next(4)) * 900000;
    const std::int64_t length = static_cast<std::int64_t>(1 + random.next(4)) * 900000;
    const bool zoned = random.next(4) != 0;
    const std::string tz = zoned ? ";TZID=Europe/Berlin" : "";
    const std::string z = zoned ? "" : "Z";
    text += fmt::format(
        "BEGIN:VEVENT\r\nUID:event-{}@bench.example\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Meeting number {}\r\n"
        "DTSTART{}:{}{}\r\nDTEND{}:{}{}\r\nLOCATION:Room {}\r\n"
        "DESCRIPTION:Agenda for meeting {}.\\nJoin: https://example.zoom.us/j/{}?pwd=x\\, dial-in below.\r\n",
        i, i, tz, stamp(start), z, tz, stamp(start + length), z, random.next(40), i, 100000 + i);
    if (series) {
      text += "RRULE:" + series_rule(random, i / (kEvents / kSeries)) + "\r\n";
      text += fmt::format("EXDATE{}:{}{}\r\n", tz, stamp(start + 7 * day), z);
    }
    text += "END:VEVENT\r\n";
  }
  text += "END:VCALENDAR\r\n";
  return text;
}

inline const std::string& feed_text() {
  static const std::string text = generate_feed();
  return text;
}

} // namespace pivra::bench
