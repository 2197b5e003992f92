#pragma once
// The thread "pivra-meetings": downloads the calendar feeds whose links the
// user pasted, lists the meetings near the present, and shows each one twice
// on the island: a reminder counting down to its start, then an alert when
// it starts. It keeps the status of every feed and the next meeting for the
// settings page, and hands calendar focus blocks to the focus hook.
//
// It works in passes of 15 s, the reminders' clock, while meetings or
// calendar focus are on and there are links (else it sleeps until the
// settings change). Feeds are downloaded every 10 minutes (2 after a cycle
// with a failure), at once when the links change, and at the next pass after
// calendar_refresh, however often it was pressed meanwhile; the passes in
// between work on the feeds kept in memory.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/meetings/calendar_state.h"
#include "app/providers/meetings/feed_source.h"
#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"
#include "app/settings/settings.h"
#include "app/store/activity_store.h"
#include "core/calendar/local_zone.h"

namespace pivra {

inline constexpr std::chrono::seconds kMeetingsPassPeriod{15};
inline constexpr std::chrono::seconds kFeedRefreshPeriod{600};
inline constexpr std::chrono::seconds kFeedRetryPeriod{120};

class MeetingsProvider {
 public:
  MeetingsProvider(ActivityStore& store, CalendarState& calendar, FeedSource& source,
                   std::shared_ptr<const LocalZone> zone);

  // One pass with the settings of this pass, the wall clock `now` (Unix ms)
  // and the monotonic clock `steady`.
  void pass(const Settings& settings, std::uint64_t now, SteadyTime steady);
  // Whether the last pass had anything to look at: with meetings and
  // calendar focus off, or no links, nothing changes with time.
  bool active() const { return active_; }

 private:
  struct Shown {
    bool started = false;
    std::int64_t start = 0;
  };
  // The feeds' occurrences over a window an hour longer than one pass needs,
  // listed at `listed_at`: the passes of that hour take their own windows
  // out of it instead of expanding every feed again.
  struct Listing {
    std::uint64_t listed_at = 0;
    std::vector<Occurrence> occurrences;
  };

  void forget_cards();
  void download(const std::vector<std::string>& links, std::uint64_t now, SteadyTime steady);
  std::vector<Occurrence> meetings_near(std::uint64_t now);
  void show_cards(const std::vector<Occurrence>& meetings, const Settings& settings, std::uint64_t now);

  ActivityStore& store_;
  CalendarState& calendar_;
  FeedSource& source_;
  std::shared_ptr<const LocalZone> zone_;

  std::vector<std::string> last_links_;
  SteadyTime next_download_{};
  std::vector<CalendarFeed> feeds_;
  std::optional<Listing> listing_;  // dropped whenever feeds_ changes
  std::map<std::string, Shown, std::less<>> shown_;
  bool active_ = false;
};

// The provider's loop; never returns.
[[noreturn]] void run_meetings_loop(const ProviderContext& context, MeetingsProvider& provider, ProviderWait& waits);

// The thread body: feeds through the application's HTTP client, times in the
// machine's zone.
void run_meetings_provider(ProviderContext context);

} // namespace pivra
