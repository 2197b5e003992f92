// The meetings provider's passes on a clock the test sets and feeds it
// scripts: when each meeting's reminder and started card appear (or not),
// what they say, the status of every link and the next meeting, the download
// cycles, and the focus blocks it hands to the focus coach.

#include "app/providers/meetings/meetings_provider.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/focus/focus_test_support.h"
#include "app/providers/card_log_for_test.h"
#include "app/providers/meetings/calendar_focus.h"
#include "app/providers/meetings/feed_link.h"
#include "app/providers/meetings/meeting_cards.h"
#include "core/calendar/civil_date.h"

namespace pivra {
namespace {

using test::kMinute;
using test::kMonday10am;

constexpr std::uint64_t kOneSecond = 1000;
// The links serve both as settings entries and as keys of ScriptedFeeds::bodies, so a test that
// scripts a feed must use exactly the address the provider will ask for.
const std::string kWork = "https://calendar.example/work.ics";
const std::string kHome = "https://calendar.example/home.ics";

// Writes a Unix ms time as an iCalendar UTC stamp. `seconds` counts from midnight: 34205 gives
// 34205 / 3600 = 9, 34205 / 60 % 60 = 30 and 34205 % 60 = 5, so "093005". Milliseconds have no
// place in the stamp, so event times must be whole seconds or the start read back differs from the
// one used in card_id.
std::string stamp(std::uint64_t ms) {
  const LocalDateTime t = *utc_date_time_of_ms(static_cast<std::int64_t>(ms));
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", t.date.year, t.date.month, t.date.day, t.seconds / 3600,
                     t.seconds / 60 % 60, t.seconds % 60);
}

// One VEVENT; `extra` holds further content lines, each ending in "\r\n".
std::string event(const std::string& uid, const std::string& title, std::uint64_t start, std::uint64_t end,
                  const std::string& extra = "") {
  return fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:{}\r\nDTEND:{}\r\n{}END:VEVENT\r\n", uid, title,
                     stamp(start), stamp(end), extra);
}

std::string calendar(const std::string& events) { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n"; }

// A card belongs to one occurrence: the uid and the start in ms together make its key. The
// reminder and the started card therefore share an id and the second replaces the first, while the
// same uid at another start gets a card of its own.
std::string card_id(const std::string& uid, std::uint64_t start) {
  return meeting_card_id(uid + "#" + std::to_string(start));
}

const std::string kZoom = "DESCRIPTION:Join https://example.zoom.us/j/123456789\r\n";

// Feeds by address; every download is logged.
class ScriptedFeeds final : public FeedSource {
 public:
  // Logs the address before looking it up, so `fetched` counts failed downloads too. An address
  // without a body fails as not found, which is how a test scripts a broken feed.
  Result<std::string> fetch_feed(const std::string& address) override {
    fetched.push_back(address);
    auto found = bodies.find(address);
    if (found == bodies.end()) return Error{std::string(kFeedNotFoundError)};
    return found->second;
  }
  std::map<std::string, std::string> bodies;
  std::vector<std::string> fetched;
};

// Declaration order matters: the provider and the log take references to the members above them,
// which must be built before and destroyed after them.
struct MeetingsWorld {
  test::FocusWorld focus;
  ScriptedFeeds feeds;
  CalendarState calendar;
  MeetingsProvider provider{*focus.store, calendar, feeds, named_local_zone("Europe/Berlin")};
  test::CardLog log{*focus.store};
  Settings settings;

  // Without a feed text the work link stays in the settings but has no body, so its download
  // fails. The hook passes each focus block to the coach, as the tests read the session from
  // there.
  explicit MeetingsWorld(const std::string& work_feed = "") {
    settings.calendar.links = {kWork};
    if (!work_feed.empty()) feeds.bodies[kWork] = work_feed;
    calendar.set_focus_hook([coach = focus.coach](const Occurrence& block) { start_focus_from_calendar(*coach, block); });
  }

  // A pass at this wall-clock time; the monotonic clock runs alongside.
  void pass_at(std::uint64_t now) {
    // The shared test clock moves before the pass, so cards and focus sessions made in it carry
    // the pass's own time. The monotonic time is the same number, so download periods elapse
    // exactly as far as `now` moves.
    focus.set_time(now);
    provider.pass(settings, now, SteadyTime(std::chrono::milliseconds(now)));
  }
  // The meeting cards written or removed since the last look.
  std::vector<std::string> meeting_log() {
    std::vector<std::string> seen;
    for (std::string& line : log.take()) {
      // A log line starts with "+" for a written card or "-" for a removed one, followed by the
      // card id. Finding the source at position 1 keeps the meeting cards and drops others, such
      // as those of a focus session.
      if (line.find(kMeetingSource) == 1) seen.push_back(std::move(line));
    }
    return seen;
  }
};

using Log = std::vector<std::string>;

// Follows one meeting through both of its cards, with a pass on each side of every boundary. The
// feed is in UTC and the provider's zone is Berlin, so the expected 10:00 AM also checks the
// conversion.
TEST(MeetingsProvider, RemindsThenAlertsOnceAtTheStart) {
  const std::uint64_t ten = kMonday10am;
  MeetingsWorld world(calendar(event("sync", "Weekly sync", ten, ten + 30 * kMinute, kZoom)));
  const std::string id = card_id("sync", ten);

  // One second before the five-minute lead there is no card yet, but the next meeting is already
  // published: it does not depend on the reminder.
  world.pass_at(ten - 5 * kMinute - kOneSecond);
  EXPECT_EQ(world.meeting_log(), Log{});
  EXPECT_EQ(world.calendar.copy().next, (NextMeeting{"Weekly sync", static_cast<std::int64_t>(ten), "Zoom"}));

  world.pass_at(ten - 5 * kMinute);
  EXPECT_EQ(world.meeting_log(), Log{"+" + id + " Weekly sync | Zoom \u00B7 10:00 AM\u201310:30 AM | active"});
  std::optional<Activity> reminder = world.focus.card(id);
  ASSERT_TRUE(reminder);
  EXPECT_EQ(reminder->source, "pivra.meeting");
  EXPECT_EQ(reminder->icon, "builtin:calendar");
  EXPECT_EQ(reminder->template_, ActivityTemplate::countdown);
  EXPECT_EQ(reminder->priority, ActivityPriority::high);
  EXPECT_EQ(reminder->ends_at, ten);
  // The reminder expires ten minutes after the start, not at it, so it is still in the store when
  // the pass at the start replaces it.
  EXPECT_EQ(reminder->expires_at, ten + 10 * kMinute);
  const Action join{"join", "Join Zoom", "https://example.zoom.us/j/123456789", true};
  EXPECT_EQ(reminder->actions, std::vector<Action>{join});

  // The countdown runs from ends_at, so passes between reminder and start must not write the card
  // again.
  for (std::uint64_t later : {ten - 4 * kMinute, ten - kOneSecond}) {
    world.pass_at(later);
    EXPECT_EQ(world.meeting_log(), Log{});
  }

  world.pass_at(ten);
  EXPECT_EQ(world.meeting_log(), Log{"+" + id + " Weekly sync | Starting now \u00B7 Zoom | info"});
  std::optional<Activity> started = world.focus.card(id);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->template_, ActivityTemplate::alert);
  EXPECT_EQ(started->priority, ActivityPriority::urgent);
  EXPECT_EQ(started->ends_at, std::nullopt);
  EXPECT_EQ(started->expires_at, ten + 10 * kMinute);
  EXPECT_EQ(started->actions, std::vector<Action>{join});
  EXPECT_TRUE(world.calendar.copy().next);  // starting this very moment

  // By ten + 5 min the first download is over ten minutes old, so the feed is read and listed
  // again. The alert must not be repeated for a meeting that comes back in a fresh listing, nor
  // after its card has expired.
  for (std::uint64_t later : {ten + 15 * kOneSecond, ten + 5 * kMinute, ten + 11 * kMinute, ten + 71 * kMinute}) {
    world.pass_at(later);
    EXPECT_EQ(world.meeting_log(), Log{}) << later - ten;
    EXPECT_EQ(world.calendar.copy().next, std::nullopt);
  }
}

// A meeting found late skips the reminder and goes straight to the alert. Its age is told in whole
// minutes rounded down, so 59 s is "Starting now" and 9 min 58 s is "9 min ago".
TEST(MeetingsProvider, AMeetingFirstSeenAfterItsStart) {
  const std::uint64_t ten = kMonday10am;
  const std::string feed = calendar(event("sync", "Weekly sync", ten, ten + 30 * kMinute));
  const std::string id = card_id("sync", ten);
  const struct {
    std::uint64_t first_seen;
    Log cards;
    // The later of start + 10 min and first sight + 5 s: seen at 9 min 58 s, the card lasts until
    // 10 min 3 s. Eleven minutes after the start there is no card, though the meeting itself still
    // runs.
    std::optional<std::uint64_t> expires_at;
  } cases[] = {
      {ten + 59 * kOneSecond, {"+" + id + " Weekly sync | Starting now \u00B7 10:00 AM\u201310:30 AM | info"}, ten + 10 * kMinute},
      {ten + 3 * kMinute, {"+" + id + " Weekly sync | Started 3 min ago \u00B7 10:00 AM\u201310:30 AM | info"},
       ten + 10 * kMinute},
      // Never less than five seconds on the island.
      {ten + 9 * kMinute + 58 * kOneSecond, {"+" + id + " Weekly sync | Started 9 min ago \u00B7 10:00 AM\u201310:30 AM | info"},
       ten + 10 * kMinute + 3 * kOneSecond},
      {ten + 11 * kMinute, {}, std::nullopt},
  };
  // Each case needs a new world, because a provider that has shown a meeting does not show it
  // again.
  for (const auto& c : cases) {
    MeetingsWorld world(feed);
    world.pass_at(c.first_seen);
    EXPECT_EQ(world.meeting_log(), c.cards) << c.first_seen - ten;
    std::optional<Activity> card = world.focus.card(id);
    EXPECT_EQ(card ? card->expires_at : std::nullopt, c.expires_at) << c.first_seen - ten;
  }
}

// Dismissing the reminder silences the whole meeting: neither the reminder nor the alert at the
// start may appear afterwards.
TEST(MeetingsProvider, ADismissedReminderIsNotFollowed) {
  const std::uint64_t ten = kMonday10am;
  MeetingsWorld world(calendar(event("sync", "Weekly sync", ten, ten + 30 * kMinute)));
  const std::string id = card_id("sync", ten);
  world.pass_at(ten - 5 * kMinute);
  ASSERT_EQ(world.meeting_log().size(), 1u);
  world.focus.advance(2 * kMinute);
  ASSERT_TRUE(world.focus.store->remove(id, RemovalReason::dismissed));
  // Empties the log of the removal just made, so the loop below sees only what the passes write.
  world.meeting_log();
  for (std::uint64_t later : {ten - 3 * kMinute + 15 * kOneSecond, ten, ten + 15 * kOneSecond, ten + 2 * kMinute}) {
    world.pass_at(later);
    EXPECT_EQ(world.meeting_log(), Log{}) << later;
  }
}

TEST(MeetingsProvider, ReminderTextsOnBothClocks) {
  const std::uint64_t ten = kMonday10am;
  // Ten characters over the 120 a card title keeps; a location is cut at 60.
  const std::string long_title(130, 'x');
  const struct {
    std::string name;
    std::string event;
    bool use_24h_clock;
    std::string title;
    // With a join link the service comes first and then the times; without one the times come
    // first and then the location. Only the location's first line is used, and a meeting without
    // length shows its start alone.
    std::string subtitle;
    std::vector<Action> actions;
  } cases[] = {
      {"room", event("a", "Planning", ten, ten + 30 * kMinute, "LOCATION:Room 4\r\n"), false, "Planning",
       "10:00 AM\u201310:30 AM \u00B7 Room 4", {}},
      {"room on its first line", event("a", "Planning", ten, ten + 30 * kMinute, "LOCATION:Room 4\\nBuilding B\r\n"),
       false, "Planning", "10:00 AM\u201310:30 AM \u00B7 Room 4", {}},
      {"teams", event("a", "Planning", ten, ten + 30 * kMinute,
                      "DESCRIPTION:https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc\r\n"),
       true, "Planning", "Teams \u00B7 10:00\u201310:30",
       {{"join", "Join Teams", "https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc", true}}},
      {"no length", event("a", "Planning", ten, ten), false, "Planning", "10:00 AM", {}},
      {"no length, 24 h", event("a", "Planning", ten, ten), true, "Planning", "10:00", {}},
      {"afternoon", event("a", "Planning", ten + 190 * kMinute, ten + 200 * kMinute), false, "Planning",
       "1:10 PM\u20131:20 PM", {}},
      {"a long title", event("a", long_title, ten, ten + 30 * kMinute), true, std::string(120, 'x'), "10:00\u201310:30",
       {}},
      {"a long location", event("a", "Planning", ten, ten + 30 * kMinute, "LOCATION:" + std::string(70, 'r') + "\r\n"),
       true, "Planning", "10:00\u201310:30 \u00B7 " + std::string(60, 'r'), {}},
  };
  for (const auto& c : cases) {
    MeetingsWorld world(calendar(c.event));
    world.settings.use_24h_clock = c.use_24h_clock;
    // The afternoon row is found by its name and starts 190 minutes later, 10:00 plus 3 h 10 min
    // being 1:10 PM. Both the pass time and the card id depend on this start.
    const std::uint64_t start = c.name == "afternoon" ? ten + 190 * kMinute : ten;
    world.pass_at(start - 5 * kMinute);
    std::optional<Activity> card = world.focus.card(card_id("a", start));
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(card->title, c.title) << c.name;
    EXPECT_EQ(card->subtitle, c.subtitle) << c.name;
    EXPECT_EQ(card->actions, c.actions) << c.name;
  }
  // The next meeting keeps the whole title.
  MeetingsWorld whole(calendar(event("a", long_title, ten, ten + 30 * kMinute)));
  whole.pass_at(ten - kMinute);
  ASSERT_TRUE(whole.calendar.copy().next);
  EXPECT_EQ(whole.calendar.copy().next->title, long_title);
}

// Both feeds give the same uid and start, hence the same occurrence key, and only one card is
// written. Merging does not touch the statuses: the second feed still counts its own event.
TEST(MeetingsProvider, OneEventInTwoFeedsIsOneMeeting) {
  const std::uint64_t ten = kMonday10am;
  const std::string feed = calendar(event("shared", "All hands", ten, ten + 30 * kMinute));
  MeetingsWorld world(feed);
  world.feeds.bodies[kHome] = feed;
  world.settings.calendar.links = {kWork, kHome};
  world.pass_at(ten - 5 * kMinute);
  EXPECT_EQ(world.meeting_log(), Log{"+" + card_id("shared", ten) + " All hands | 10:00 AM\u201310:30 AM | active"});
  world.pass_at(ten);
  EXPECT_EQ(world.meeting_log(), Log{"+" + card_id("shared", ten) + " All hands | Starting now \u00B7 10:00 AM\u201310:30 AM | info"});
  const CalendarStatus status = world.calendar.copy();
  ASSERT_EQ(status.feeds.size(), 2u);
  // The update time is that of the first pass: the second comes five minutes later, inside the
  // ten-minute period, and downloads nothing.
  EXPECT_EQ(status.feeds[1], (FeedStatus{kHome, true, 1, std::nullopt, ten - 5 * kMinute}));
}

TEST(MeetingsProvider, StatusesFollowTheLinksAndCyclesComeEveryTenOrTwoMinutes) {
  const std::uint64_t ten = kMonday10am;
  // The scheme is matched in any case and becomes https, while the rest of the address keeps its
  // capitals. The status still shows the link as it was typed.
  const std::string capitals = "WEBCAL://Calendar.Example/Team/Cal.ics";
  const std::string missing = "https://calendar.example/gone.ics";
  MeetingsWorld world;
  world.feeds.bodies["https://Calendar.Example/Team/Cal.ics"] =
      calendar(event("a", "Planning", ten, ten + 30 * kMinute) + event("b", "Review", ten + kMinute, ten + 2 * kMinute) +
               event("c", "Retro", ten + 60 * kMinute, ten + 90 * kMinute));
  world.settings.calendar.links = {capitals, missing, "ftp://calendar.example/cal.ics"};

  const std::uint64_t first = ten - 5 * kMinute;
  // Failed feeds are reported through their status only; nothing may be printed for them.
  testing::internal::CaptureStderr();
  world.pass_at(first);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The ftp link is refused before any download, so only two addresses are asked for, yet it has a
  // status with its own error.
  EXPECT_EQ(world.feeds.fetched, (std::vector<std::string>{"https://Calendar.Example/Team/Cal.ics", missing}));
  EXPECT_EQ(world.calendar.copy().feeds,
            (std::vector<FeedStatus>{{capitals, true, 3, std::nullopt, first},
                                     {missing, false, 0, std::string(kFeedNotFoundError), std::nullopt},
                                     {"ftp://calendar.example/cal.ics", false, 0, std::string(kNotWebLinkError), std::nullopt}}));
  // Of the three events only Planning is within five minutes; Review is still six minutes away.
  EXPECT_EQ(world.meeting_log().size(), 1u);  // the good feed's meeting

  // After a failure, the next cycle comes two minutes later.
  world.pass_at(first + 119 * kOneSecond);
  EXPECT_EQ(world.feeds.fetched.size(), 2u);
  world.pass_at(first + 120 * kOneSecond);
  // A retry cycle downloads every web link again, the one that worked included, so the count goes
  // from 2 to 4.
  EXPECT_EQ(world.feeds.fetched.size(), 4u);

  // Taking the failing links out starts a cycle at once; without failures
  // the next one comes after ten minutes.
  world.settings.calendar.links = {capitals};
  // The next retry would be due 240 s after the first pass, so a download at 135 s can only come
  // from the changed links.
  const std::uint64_t changed = first + 135 * kOneSecond;
  world.pass_at(changed);
  EXPECT_EQ(world.feeds.fetched.size(), 5u);
  EXPECT_EQ(world.calendar.copy().feeds, (std::vector<FeedStatus>{{capitals, true, 3, std::nullopt, changed}}));
  world.pass_at(changed + 599 * kOneSecond);
  EXPECT_EQ(world.feeds.fetched.size(), 5u);
  world.pass_at(changed + 600 * kOneSecond);
  EXPECT_EQ(world.feeds.fetched.size(), 6u);

  // A refresh downloads on the next pass.
  world.calendar.request_refresh();
  // The regular cycle ran 15 s ago, so this download comes from the refresh alone. The pass after
  // it shows that a refresh is used up once.
  world.pass_at(changed + 615 * kOneSecond);
  EXPECT_EQ(world.feeds.fetched.size(), 7u);
  world.pass_at(changed + 630 * kOneSecond);
  EXPECT_EQ(world.feeds.fetched.size(), 7u);

  // A feed that fails drops its meetings until it reads again.
  EXPECT_EQ(world.calendar.copy().next->title, "Retro");
  // It is now 7 min 45 s past ten, so Retro is the only meeting ahead. With no bodies left the
  // next download fails, and the events kept from the last good one must not be used.
  world.feeds.bodies.clear();
  world.calendar.request_refresh();
  world.pass_at(changed + 645 * kOneSecond);
  EXPECT_EQ(world.calendar.copy().next, std::nullopt);
}

// Without links the provider takes back its card, clears the status and goes idle, and it must
// start from nothing when links return.
TEST(MeetingsProvider, EmptyingTheLinksClearsEverything) {
  const std::uint64_t ten = kMonday10am;
  MeetingsWorld world(calendar(event("sync", "Weekly sync", ten, ten + 30 * kMinute)));
  world.pass_at(ten - 5 * kMinute);
  ASSERT_EQ(world.meeting_log().size(), 1u);
  world.settings.calendar.links.clear();
  // Pressed before the idle pass, which must leave the request alone instead of using it up with
  // nothing to download.
  world.calendar.request_refresh();
  world.pass_at(ten - 5 * kMinute + 15 * kOneSecond);
  EXPECT_EQ(world.meeting_log(), Log{"-" + card_id("sync", ten)});
  EXPECT_EQ(world.calendar.copy(), CalendarStatus{});
  EXPECT_FALSE(world.provider.active()) << "nothing changes with time: the thread sleeps";
  // The refresh waits for the provider to be active again.
  EXPECT_TRUE(world.calendar.take_refresh());

  // Links again: downloaded at once, the reminder shown anew.
  world.settings.calendar.links = {kWork};
  // Only a minute has passed since the first download and the refresh was taken above, so the
  // return of the link is what starts this one. The reminder comes back because the idle pass
  // forgot which cards it had shown.
  world.pass_at(ten - 4 * kMinute);
  EXPECT_EQ(world.feeds.fetched.size(), 2u);
  EXPECT_EQ(world.meeting_log().size(), 1u);
  EXPECT_TRUE(world.provider.active());
}

TEST(MeetingsProvider, MeetingsSwitchedOffShowNothingButFocusBlocksStillStart) {
  const std::uint64_t ten = kMonday10am;
  // The block starts in four minutes at the first pass, within the reminder's lead, yet one card
  // is expected: a focus block is not a meeting while calendar focus is on.
  MeetingsWorld world(calendar(event("sync", "Weekly sync", ten, ten + 30 * kMinute) +
                               event("block", "Focus time", ten - kMinute, ten + 89 * kMinute)));
  world.pass_at(ten - 5 * kMinute);
  ASSERT_EQ(world.meeting_log().size(), 1u);

  // Switching meetings off removes the card on show and the next meeting, but feeds are still read
  // because calendar focus needs them.
  world.settings.features.meetings = false;
  world.pass_at(ten);
  EXPECT_EQ(world.meeting_log(), Log{"-" + card_id("sync", ten)});
  const CalendarStatus status = world.calendar.copy();
  EXPECT_EQ(status.next, std::nullopt);
  ASSERT_EQ(status.feeds.size(), 1u);
  EXPECT_TRUE(status.feeds[0].ok);
  std::optional<FocusSession> session = world.focus.coach->current_focus_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->label, "Focus time");
  // The block began a minute before this pass, so the session gets the 89 minutes left and not the
  // block's full 90.
  EXPECT_EQ(session->ends_at - session->started_at, 89 * kMinute);
  EXPECT_TRUE(world.provider.active()) << "focus blocks still come with time";

  // Both off: idle.
  world.settings.focus.from_calendar = false;
  // With both features off the status is cleared although the link is still in the settings.
  world.pass_at(ten + 15 * kOneSecond);
  EXPECT_EQ(world.calendar.copy(), CalendarStatus{});
  EXPECT_FALSE(world.provider.active());
}

TEST(MeetingsProvider, FocusBlocksAreNotMeetingsWhileCalendarFocusIsOn) {
  const std::uint64_t ten = kMonday10am;
  const std::string feed = calendar(event("block", "Focus time", ten, ten + 90 * kMinute) +
                                    event("sync", "Weekly sync", ten + 60 * kMinute, ten + 90 * kMinute));
  MeetingsWorld on(feed);
  on.pass_at(ten - 5 * kMinute);
  EXPECT_EQ(on.meeting_log(), Log{});
  EXPECT_EQ(on.calendar.copy().next->title, "Weekly sync");
  on.pass_at(ten + 10 * kOneSecond);
  EXPECT_EQ(on.meeting_log(), Log{});
  ASSERT_TRUE(on.focus.coach->current_focus_session());
  // At ten + 10 s the block has 89 min 50 s left, which becomes a session of 90 minutes counted
  // from the pass, so it ends 10 s after the block.
  EXPECT_EQ(on.focus.coach->current_focus_session()->ends_at, ten + 90 * kMinute + 10 * kOneSecond);

  // The same feed with calendar focus off: the block is now an ordinary meeting with a reminder,
  // and starts no session.
  MeetingsWorld off(feed);
  off.settings.focus.from_calendar = false;
  off.pass_at(ten - 5 * kMinute);
  EXPECT_EQ(off.meeting_log(), Log{"+" + card_id("block", ten) + " Focus time | 10:00 AM\u201311:30 AM | active"});
  EXPECT_EQ(off.calendar.copy().next->title, "Focus time");
  off.pass_at(ten + 10 * kOneSecond);
  EXPECT_FALSE(off.focus.coach->current_focus_session());
}

TEST(MeetingsProvider, EveryPassListsThirtySixHoursAhead) {
  const std::uint64_t t0 = kMonday10am;
  constexpr std::uint64_t kHour = 60 * kMinute;
  // Near starts 36.5 hours after t0 and Far 37.5 hours after it, so each enters the 36-hour window
  // in a different hour.
  MeetingsWorld world(calendar(event("near", "Near", t0 + 36 * kHour + 30 * kMinute, t0 + 37 * kHour) +
                               event("far", "Far", t0 + 37 * kHour + 30 * kMinute, t0 + 38 * kHour)));
  world.pass_at(t0);
  // The listing kept in memory reaches an hour further than the window and so already holds Near;
  // the pass must still cut it to its own 36 hours.
  EXPECT_EQ(world.calendar.copy().next, std::nullopt);
  world.pass_at(t0 + kHour);
  ASSERT_TRUE(world.calendar.copy().next);
  EXPECT_EQ(world.calendar.copy().next->title, "Near");
  world.pass_at(t0 + 36 * kHour + 31 * kMinute);
  ASSERT_TRUE(world.calendar.copy().next);
  EXPECT_EQ(world.calendar.copy().next->title, "Far");
  // A clock set back lists its own window again.
  world.pass_at(t0);
  // Near is 36.5 hours away again. A listing made at a later time than `now` cannot serve this
  // pass.
  EXPECT_EQ(world.calendar.copy().next, std::nullopt);
}

TEST(MeetingsProvider, HugeAndHostileFeedsCostNoCrash) {
  const std::uint64_t ten = kMonday10am;
  std::string events;
  for (int i = 0; i < 100000; ++i) {
    // These events start 48 hours after ten, beyond the 36-hour window, so they load the parser
    // and the count without making cards.
    events += event("e" + std::to_string(i), "Event " + std::to_string(i), ten + 2 * 86400000ull + i * kMinute,
                    ten + 2 * 86400000ull + i * kMinute + kMinute);
  }
  std::string hostile_title = "Big\x01\x02\x7F";
  hostile_title += std::string(3 * 1024 * 1024, 'y');
  events += event("hostile", hostile_title, ten, ten + 30 * kMinute);
  MeetingsWorld world(calendar(events));
  world.feeds.bodies[kHome] = calendar(event("home", "Dentist", ten, ten + 30 * kMinute));
  world.settings.calendar.links = {kWork, kHome};
  world.pass_at(ten - 5 * kMinute);
  const CalendarStatus status = world.calendar.copy();
  ASSERT_EQ(status.feeds.size(), 2u);
  EXPECT_EQ(status.feeds[0].events, 100001u);
  EXPECT_EQ(status.feeds[1].events, 1u);
  std::optional<Activity> card = world.focus.card(card_id("hostile", ten));
  ASSERT_TRUE(card);
  // The title is cut to 120 characters: "Big" and three control characters make 6, leaving 114 of
  // the 3 MiB of 'y'. The control characters are kept as they are.
  EXPECT_EQ(card->title, "Big\x01\x02\x7F" + std::string(114, 'y'));
  EXPECT_TRUE(world.focus.card(card_id("home", ten)));
}

// Holds every download until the test lets it go.
class StalledFeeds final : public FeedSource {
 public:
  // Counts itself in before blocking, so the test can tell that a download has begun. `released_`
  // stays true, so downloads that start after the release fail at once instead of hanging.
  Result<std::string> fetch_feed(const std::string&) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    return Error{std::string(kFeedUnreachableError)};
  }
  void wait_for_download() {
    std::unique_lock lock(mutex_);
    // The count never goes down and is checked under the mutex, so a download that began before
    // this call is not missed.
    changed_.wait(lock, [this] { return waiting_ > 0; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
};

// A pass must not hold the state's lock while it downloads, and must replace the old statuses only
// when the downloads are done.
TEST(MeetingsProvider, TheStatusAnswersWhileADownloadHangs) {
  test::FocusWorld focus;
  StalledFeeds feeds;
  CalendarState state;
  state.replace_feeds({{kWork, true, 3, std::nullopt, 1}});
  MeetingsProvider provider(*focus.store, state, feeds, named_local_zone("Europe/Berlin"));
  Settings settings;
  for (int i = 0; i < 10; ++i) settings.calendar.links.push_back(kWork + "?n=" + std::to_string(i));

  std::thread pass([&] { provider.pass(settings, kMonday10am, SteadyTime{}); });
  feeds.wait_for_download();
  // The seeded status must still be answered. This has to be EXPECT: an ASSERT would leave the
  // test with the thread still joinable, and its destructor would end the process.
  EXPECT_EQ(write_calendar_status(state.copy()),
            R"({"feeds":[{"link":")" + kWork + R"(","ok":true,"events":3,"error":null,"updated_at":1}],"next":null})");
  // The pass cannot end before this, so joining first would wait forever.
  feeds.release();
  pass.join();
  const CalendarStatus after = state.copy();
  ASSERT_EQ(after.feeds.size(), 10u);
  for (const FeedStatus& feed : after.feeds) EXPECT_EQ(feed.error, std::string(kFeedUnreachableError));
}

TEST(CalendarState, PressesBeforeAPassAreOneRefreshKeptUntilTaken) {
  CalendarState state;
  EXPECT_FALSE(state.take_refresh());
  // A refresh is a flag and not a count: five presses leave one request, and taking it clears it.
  for (int i = 0; i < 5; ++i) state.request_refresh();
  EXPECT_TRUE(state.take_refresh());
  EXPECT_FALSE(state.take_refresh());
}

// Fixes the exact text of the status: the order of the keys, null for absent values instead of a
// missing key, and quotes inside an error escaped.
TEST(CalendarStatusJson, KeysInOrderWithNulls) {
  CalendarStatus status;
  EXPECT_EQ(write_calendar_status(status), R"({"feeds":[],"next":null})");
  status.feeds = {{"webcal://a.example/x.ics", true, 12, std::nullopt, 1773046800000},
                  {"ftp://b", false, 0, "That isn't a \"calendar\"", std::nullopt}};
  status.next = NextMeeting{"Stand-up", 1773050400000, std::nullopt};
  EXPECT_EQ(write_calendar_status(status),
            R"({"feeds":[{"link":"webcal://a.example/x.ics","ok":true,"events":12,"error":null,"updated_at":1773046800000},)"
            R"({"link":"ftp://b","ok":false,"events":0,"error":"That isn't a \"calendar\"","updated_at":null}],)"
            R"("next":{"title":"Stand-up","start_ms":1773050400000,"join":null}})");
  status.next->join = "Google Meet";
  // The brace after the value shows that `join` stays the last key of the next meeting.
  EXPECT_NE(write_calendar_status(status).find(R"("join":"Google Meet"})"), std::string::npos);
}

} // namespace
} // namespace pivra
