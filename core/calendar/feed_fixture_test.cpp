// A feed shaped like real exports (byte-order mark, CRLF, folded links, a
// Windows zone name, overrides) listed at fixed moments on both sides of every
// daylight-saving change it contains.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/calendar/calendar_values.h"
#include "core/calendar/content_lines.h"
#include "core/calendar/occurrences.h"
#include "core/calendar/calendar_testing.h"

namespace pivra {
namespace {

// Binary mode keeps the CRLF line ends as they are on every platform. If the file cannot be opened
// the result is an empty string, which the parser refuses.
std::string read_fixture() {
  std::ifstream in(std::string(PIVRA_SOURCE_DIR) + "/core/calendar/testdata/work-export.ics", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A refused text becomes an empty feed, so it shows up as failed counts and listings instead of an
// exception. `root` points into `read`, which must stay alive until the feed has been built.
CalendarFeed read_feed(const std::string& text) {
  auto read = read_calendar_text(text);
  const auto* root = std::get_if<CalendarComponent>(&read);
  return root ? read_calendar_feed(*root) : CalendarFeed{};
}

class WorkExport : public testing::Test {
 protected:
  // Runs before each test on a new fixture object, so the export is read again every time. A
  // failed ASSERT here keeps the test body from running, and so listed_at never dereferences a
  // null zone.
  void SetUp() override {
    feed_ = read_feed(read_fixture());
    berlin_ = named_local_zone("Europe/Berlin");
    ASSERT_TRUE(berlin_);
  }

  // Renders each occurrence as "title | key | start - end" in UTC, so that one string comparison
  // covers order, identity and times. `now_utc` must be a valid date-time text, as the parse
  // result is dereferenced unchecked.
  std::vector<std::string> listed_at(std::string_view now_utc) const {
    // epoch_seconds counts the wall-clock fields as UTC, which is what the argument means; the
    // listing works in milliseconds.
    const auto now = static_cast<std::uint64_t>(epoch_seconds(*parse_date_time_text(now_utc)) * 1000);
    std::vector<std::string> out;
    // The first bound lies ten minutes (600000 ms) before now. Berlin is passed as the local zone,
    // so the machine's own setting does not affect the expected lines.
    for (const Occurrence& o : calendar_occurrences({feed_}, now - 600000, now, *berlin_)) {
      out.push_back(fmt::format("{} | {} | {} - {}", o.title, o.key, utc_minutes(o.start), utc_minutes(o.end)));
    }
    return out;
  }

  CalendarFeed feed_;
  std::shared_ptr<const LocalZone> berlin_;
};

TEST_F(WorkExport, ReadsEveryComponentWithItsLinkAndNames) {
  // These counts are fatal checks because the lines below index zones up to 1 and events up to 7.
  ASSERT_EQ(feed_.zones.size(), 2u);
  EXPECT_EQ(feed_.zones[0].tzid, "Europe/Berlin");
  EXPECT_EQ(feed_.zones[1].tzid, "Eastern Standard Time");
  ASSERT_EQ(feed_.events.size(), 8u);

  const CalendarEvent& weekly = feed_.events[0];
  EXPECT_EQ(weekly.uid, "weekly-planning@example.com");
  EXPECT_EQ(weekly.link, (MeetingLink{"https://example.zoom.us/j/9876543210?pwd=abc", "Zoom"}));
  EXPECT_EQ(weekly.location, "Room 4.01");
  EXPECT_EQ(weekly.exdates.size(), 1u);
  EXPECT_EQ(weekly.start.kind, TimeKind::zoned);
  EXPECT_EQ(weekly.start.zone, 0u);

  const CalendarEvent& standup = feed_.events[3];
  // `zone` is a position in feed_.zones: 0 is Berlin, 1 the Eastern zone, whose name is not one
  // from the time-zone database.
  EXPECT_EQ(standup.start.zone, 1u);
  EXPECT_EQ(standup.link,
            (MeetingLink{"https://teams.microsoft.com/l/meetup-join/19%3ameeting_NTk4%40thread.v2/0?context=%7b%22Tid%22%3a%22x%22%7d",
                         "Teams"}));
  // This uid consists of the title and the wall-clock start; 10:00 in Berlin on that day is the
  // 08:00Z of the listing further down.
  EXPECT_EQ(feed_.events[5].uid, "Dentist@20240331T100000");
  EXPECT_EQ(feed_.events[7].link, (MeetingLink{"https://meet.google.com/abc-defg-hij", "Google Meet"}));

  // read_feed drops its component tree, so the text is parsed again to look at raw properties.
  // `organizer` will point into `tree`.
  auto tree = std::get<CalendarComponent>(read_calendar_text(read_fixture()));
  const CalendarProperty* organizer = nullptr;
  walk_components(tree, "VEVENT", [&](const CalendarComponent& c) {
    // find_property gives null for an event without the property, so the search goes on until the
    // first event that has one.
    if (!organizer) organizer = find_property(c.properties, "ORGANIZER");
  });
  ASSERT_NE(organizer, nullptr);
  EXPECT_EQ(find_param(organizer->params, "CN"), "Ops; Berlin: Team");
  EXPECT_EQ(organizer->value, "mailto:ops@example.com");
}

TEST_F(WorkExport, ListsTheWindowAroundTheEasternSpringChange) {
  // Friday, still winter time in New York: 09:00 at five hours behind UTC is 14:00Z. The number
  // after "#" in the key is the start in Unix milliseconds, 1709906400000 for that instant.
  EXPECT_EQ(listed_at("20240308T120000"),
            (std::vector<std::string>{
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1709906400000 | "
                "2024-03-08T14:00Z - 2024-03-08T14:15Z"}));
  // Now is two hours before New York's change at 07:00Z, yet Monday's standup is at 13:00Z, 09:00
  // summer time. The offset must come from the meeting's own date and not from now. Berlin has not
  // changed, so planning stays at 08:00Z.
  EXPECT_EQ(listed_at("20240310T050000"),
            (std::vector<std::string>{
                "Weekly planning | weekly-planning@example.com#1710144000000 | 2024-03-11T08:00Z - 2024-03-11T08:30Z",
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1710162000000 | "
                "2024-03-11T13:00Z - 2024-03-11T13:15Z"}));
}

TEST_F(WorkExport, ListsTheWindowAroundTheBerlinSpringChange) {
  // New York is already on summer time and Berlin is not, so the two 09:00 meetings are five hours
  // apart instead of the usual six.
  EXPECT_EQ(listed_at("20240328T120000"),
            (std::vector<std::string>{
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1711630800000 | "
                "2024-03-28T13:00Z - 2024-03-28T13:15Z",
                "Weekly planning | weekly-planning@example.com#1711699200000 | 2024-03-29T08:00Z - 2024-03-29T08:30Z",
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1711717200000 | "
                "2024-03-29T13:00Z - 2024-03-29T13:15Z"}));
  // Just before the change: the deploy starts in the skipped hour, which reads
  // as winter time (02:30 is 03:30 summer time, so it ends as it starts); the
  // holiday is all-day and never listed; Monday's planning was moved.
  EXPECT_EQ(listed_at("20240330T233000"),
            (std::vector<std::string>{
                "Night deploy | night-deploy@example.com#1711848600000 | 2024-03-31T01:30Z - 2024-03-31T01:30Z",
                "Dentist | Dentist@20240331T100000#1711872000000 | 2024-03-31T08:00Z - 2024-03-31T09:00Z",
                "Weekly planning (moved) | weekly-planning@example.com#1711954800000 | "
                "2024-04-01T08:30Z - 2024-04-01T09:00Z"}));
  // The moved planning starts at 08:30Z, but its key still carries 1711954800000, which is 07:00Z,
  // the 09:00 summer-time start it replaces. The standup, 25 hours ahead, is now listed too; from
  // the previous moment it was 37.5 hours away and left out.
  EXPECT_EQ(listed_at("20240331T120000"),
            (std::vector<std::string>{
                "Weekly planning (moved) | weekly-planning@example.com#1711954800000 | "
                "2024-04-01T08:30Z - 2024-04-01T09:00Z",
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1711976400000 | "
                "2024-04-01T13:00Z - 2024-04-01T13:15Z"}));
  // Planning is at 07:00Z now that Berlin is two hours ahead of UTC, an hour earlier than on 29
  // March, while the standup stays at 13:00Z.
  EXPECT_EQ(listed_at("20240404T120000"),
            (std::vector<std::string>{
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1712235600000 | "
                "2024-04-04T13:00Z - 2024-04-04T13:15Z",
                "Weekly planning | weekly-planning@example.com#1712300400000 | 2024-04-05T07:00Z - 2024-04-05T07:30Z",
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1712322000000 | "
                "2024-04-05T13:00Z - 2024-04-05T13:15Z"}));
}

// Berlin leaves summer time on 27 October at 01:00Z, a week before New York, so the standup stays
// at 13:00Z throughout. The late sync lasts 90 real minutes, 00:30Z to 02:00Z, although the clock
// only moves from 02:30 to 03:00.
TEST_F(WorkExport, ListsTheWindowAroundTheBerlinAutumnChange) {
  // Friday's planning is excluded by EXDATE.
  EXPECT_EQ(listed_at("20241024T120000"),
            (std::vector<std::string>{
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1729774800000 | "
                "2024-10-24T13:00Z - 2024-10-24T13:15Z",
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1729861200000 | "
                "2024-10-25T13:00Z - 2024-10-25T13:15Z"}));
  // 02:30 happens twice: the first (summer time) is taken, and 03:00 is winter time.
  EXPECT_EQ(listed_at("20241026T220000"),
            (std::vector<std::string>{
                "Late sync | late-sync@example.com#1729989000000 | 2024-10-27T00:30Z - 2024-10-27T02:00Z"}));
  // Monday's planning is cancelled by its override.
  EXPECT_EQ(listed_at("20241027T120000"),
            (std::vector<std::string>{
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1730120400000 | "
                "2024-10-28T13:00Z - 2024-10-28T13:15Z"}));
}

TEST_F(WorkExport, ListsTheWindowAroundTheEasternAutumnChange) {
  EXPECT_EQ(listed_at("20241101T120000"),
            (std::vector<std::string>{
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1730466000000 | "
                "2024-11-01T13:00Z - 2024-11-01T13:15Z"}));
  // New York changed at 06:00Z this day, so the standup goes back to 14:00Z; planning keeps the
  // 08:00Z that Berlin's winter time gives it.
  EXPECT_EQ(listed_at("20241103T120000"),
            (std::vector<std::string>{
                "Weekly planning | weekly-planning@example.com#1730707200000 | 2024-11-04T08:00Z - 2024-11-04T08:30Z",
                "NYC standup | 040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5#1730728800000 | "
                "2024-11-04T14:00Z - 2024-11-04T14:15Z"}));
}

} // namespace
} // namespace pivra
