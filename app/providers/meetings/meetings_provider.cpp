/*
 * Keeps the meeting cards, the next meeting and the calendar focus in step with the user's
 * calendar links, one pass at a time. A pass downloads the feeds when that is due, lists the
 * occurrences around now, hands focus events to the hook, publishes the next meeting and then
 * updates the cards. Feeds, the listing and the record of shown meetings carry over between
 * passes, and a new download has to discard the listing made from the old feeds. The loop at the
 * end runs passes one after another, on a period or when a wait is cut short.
 */
#include "app/providers/meetings/meetings_provider.h"

#include <algorithm>

#include "app/http/http_agent.h"
#include "app/providers/meetings/calendar_focus.h"
#include "app/providers/meetings/feed_link.h"
#include "app/providers/meetings/meeting_cards.h"
#include "app/providers/provider_activity.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

// Ten minutes back, as long as a started card may appear, so a meeting already under way is still
// listed.
constexpr std::int64_t kListedBeforeNowMs = 600000;
// Seventy minutes after the start. It must outlast the time a meeting stays listed, or a forgotten
// meeting would get its card again.
constexpr std::int64_t kShownMemoryMs = 4200000;
constexpr std::uint64_t kListingReuseMs = 3600000;

} // namespace

// The store, calendar state and source are used by reference and must outlive the provider.
MeetingsProvider::MeetingsProvider(ActivityStore& store, CalendarState& calendar, FeedSource& source,
                                   std::shared_ptr<const LocalZone> zone)
    : store_(store), calendar_(calendar), source_(source), zone_(std::move(zone)) {}

// Clearing the record as well lets a meeting be shown afresh if the feature comes back on while it
// is still due.
void MeetingsProvider::forget_cards() {
  for (const auto& entry : shown_) store_.remove(meeting_card_id(entry.first), RemovalReason::deleted);
  shown_.clear();
}

void MeetingsProvider::download(const std::vector<std::string>& links, std::uint64_t now, SteadyTime steady) {
  // Recorded before the outcome is known, so a failing link waits for the retry time instead of
  // being downloaded on each pass.
  last_links_ = links;
  feeds_.clear();
  // The listing was made from the feeds just dropped and could otherwise be reused for up to an
  // hour.
  listing_.reset();
  std::vector<FeedStatus> statuses;
  bool failed = false;
  for (const std::string& link : links) {
    // The lambda lets the first step that fails return early; its sentence becomes the status of
    // this link, and the other links are still tried.
    Result<CalendarFeed> feed = [&]() -> Result<CalendarFeed> {
      Result<std::string> address = normalize_feed_link(link);
      if (!address) return address.take_error();
      Result<std::string> body = source_.fetch_feed(*address);
      if (!body) return body.take_error();
      return read_feed_body(*body);
    }();
    if (feed) {
      // The event count has to be read before the feed is moved away below.
      statuses.push_back(FeedStatus{link, true, feed->events.size(), std::nullopt, now});
      feeds_.push_back(std::move(*feed));
    } else {
      // A failed link has a status but no entry in feeds_, so positions in the two lists need not
      // match.
      failed = true;
      statuses.push_back(FeedStatus{link, false, 0, feed.error().message, std::nullopt});
    }
  }
  // There is one deadline for all links, so a single failure puts every link on the retry period.
  next_download_ = steady + (failed ? kFeedRetryPeriod : kFeedRefreshPeriod);
  calendar_.replace_feeds(std::move(statuses));
}

std::vector<Occurrence> MeetingsProvider::meetings_near(std::uint64_t now) {
  // `now` is unsigned, so subtracting ten minutes from a smaller value would wrap to a far future
  // time.
  const std::uint64_t window_start = now < kListedBeforeNowMs ? 0 : now - kListedBeforeNowMs;
  // A clock set back makes the listing newer than `now`; testing that first also keeps the
  // subtraction after it from wrapping.
  if (!listing_ || now < listing_->listed_at || now - listing_->listed_at > kListingReuseMs) {
    // An occurrence is the same whatever window it is listed in, so a wider
    // listing filtered to this pass's window is exactly this pass's listing.
    listing_ = Listing{now, calendar_occurrences(feeds_, window_start, now + kListingReuseMs, *zone_)};
  }
  const ListingWindow window = listing_window(window_start, now);
  std::vector<Occurrence> meetings;
  for (const Occurrence& occurrence : listing_->occurrences) {
    if (occurrence.start >= window.start && occurrence.start < window.end) meetings.push_back(occurrence);
  }
  // The order by start matters to callers: show_cards stops at the first meeting too far ahead,
  // and pass takes the first one not yet begun as the next.
  std::stable_sort(meetings.begin(), meetings.end(),
                   [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
  // The same event in two feeds: neighbours with one key are one meeting.
  meetings.erase(std::unique(meetings.begin(), meetings.end(),
                             [](const Occurrence& a, const Occurrence& b) { return a.key == b.key; }),
                 meetings.end());
  return meetings;
}

void MeetingsProvider::show_cards(const std::vector<Occurrence>& meetings, const Settings& settings,
                                  std::uint64_t now_unsigned) {
  const auto now = static_cast<std::int64_t>(now_unsigned);
  const std::int64_t remind = static_cast<std::int64_t>(settings.calendar.remind_minutes) * 60000;
  const bool h24 = settings.use_24h_clock;
  for (const Occurrence& meeting : meetings) {
    // With a 10-minute reminder the loop ends at the first meeting 11 minutes or more away. One
    // inside the extra minute matches no branch below.
    if (meeting.start >= now + remind + 60000) break;
    const std::string id = meeting_card_id(meeting.key);
    auto shown = shown_.find(meeting.key);
    // An entry in shown_ whose card has left the store means the card was dismissed or ran out,
    // which differs from never having been shown.
    const bool exists = shown != shown_.end() && store_.get(id).has_value();
    const std::int64_t remind_from = std::max<std::int64_t>(meeting.start - remind, 0);

    // For a 10:00 meeting with a 10-minute reminder, this branch holds from 9:50 until just before
    // 10:00 and the next from 10:00 until just before 10:10. Requiring no entry keeps a dismissed
    // reminder from returning. With a reminder of 0 minutes this branch can't hold, and the
    // started card comes alone.
    if (remind_from <= now && now < meeting.start && shown == shown_.end()) {
      upsert_provider_activity(store_, meeting_reminder_card(meeting, now_unsigned, h24, *zone_));
      shown_[meeting.key] = Shown{false, meeting.start};
    } else if (meeting.start <= now && now < meeting.start + kMeetingCardMs &&
               (shown == shown_.end() || (exists && !shown->second.started))) {
      upsert_provider_activity(store_, meeting_started_card(meeting, now_unsigned, h24, *zone_));
      shown_[meeting.key] = Shown{true, meeting.start};
    } else if (shown != shown_.end() && !exists && !shown->second.started && now >= meeting.start) {
      // A reminder the user dismissed is not followed by the started card.
      shown->second.started = true;
    }
  }
}

void MeetingsProvider::pass(const Settings& settings, std::uint64_t now, SteadyTime steady) {
  const bool meetings_on = settings.features.meetings;
  const bool focus_on = settings.focus.from_calendar;
  const std::vector<std::string>& links = settings.calendar.links;

  active_ = (meetings_on || focus_on) && !links.empty();
  if (!active_) {
    forget_cards();
    feeds_.clear();
    listing_.reset();
    // With the links forgotten, the first active pass finds them changed and downloads at once,
    // whatever the old deadline.
    last_links_.clear();
    calendar_.clear();
    return;
  }

  // Taken on every active pass, so a download that was due anyway also uses up the request.
  const bool refresh = calendar_.take_refresh();
  if (refresh || links != last_links_ || steady >= next_download_) download(links, now, steady);

  std::vector<Occurrence> meetings = meetings_near(now);

  if (focus_on) {
    if (const CalendarFocusHook* hook = calendar_.focus_hook()) {
      for (const Occurrence& meeting : meetings) {
        // Only events that have begun reach the hook, and it is called again on each pass while
        // the event stays listed.
        if (meeting.start <= static_cast<std::int64_t>(now) && classify_event_title(meeting)) (*hook)(meeting);
      }
    }
    // Done even without a hook and for events still to come, so a focus event neither gets a card
    // nor counts as the next meeting.
    std::erase_if(meetings, [](const Occurrence& meeting) { return classify_event_title(meeting); });
  }

  // Comes after the focus step, which needs the meetings even when their cards are turned off.
  if (!meetings_on) {
    forget_cards();
    meetings.clear();
  }

  std::optional<NextMeeting> next;
  for (const Occurrence& meeting : meetings) {
    // A meeting starting exactly now still counts as next.
    if (meeting.start < static_cast<std::int64_t>(now)) continue;
    next = NextMeeting{meeting.title, meeting.start,
                       meeting.link ? std::optional<std::string>(meeting.link->provider) : std::nullopt};
    break;
  }
  // Called with an empty value too, so a meeting that has passed doesn't linger as the next one.
  calendar_.replace_next(std::move(next));

  show_cards(meetings, settings, now);

  std::erase_if(shown_, [now](const auto& entry) {
    return static_cast<std::int64_t>(now) >= entry.second.start + kShownMemoryMs;
  });
}

void run_meetings_loop(const ProviderContext& context, MeetingsProvider& provider, ProviderWait& waits) {
  for (;;) {
    // Taken before the pass, so the time a download takes counts towards the period instead of
    // adding to it.
    const SteadyTime next = std::chrono::steady_clock::now() + kMeetingsPassPeriod;
    provider.pass(snapshot_settings(context.settings), now_ms(), std::chrono::steady_clock::now());
    // A settings change brings the next pass forward; with nothing to look
    // at, only it brings one. A refresh waits for the next pass.
    const std::optional<SteadyTime> until = provider.active() ? std::optional(next) : std::nullopt;
    // A wait that returns 0 goes back to waiting until the deadline. Without a deadline, only a
    // non-zero result leads to another pass.
    while (!until || std::chrono::steady_clock::now() < *until) {
      if (waits.wait(nullptr, until) != 0) break;
    }
  }
}

void run_meetings_provider(ProviderContext context) {
  ProviderWait waits(context);
  // Declared before the provider, which refers to it, and so destroyed after it.
  HttpFeedSource source(http_agent_maker());
  MeetingsProvider provider(*context.activities, *context.calendar, source, current_local_zone());
  run_meetings_loop(context, provider, waits);
}

} // namespace pivra
