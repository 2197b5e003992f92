#pragma once
// The focus coach's background worker, the thread "pivra-focus". A pass
// handles the buttons of the coach's cards, ends a session or break whose
// time is up and shows its closing card, sums up the phone notifications
// held back during focus, adds the time since the pass before to the usage
// of the application that was in front, nudges or minimises distracting
// applications, and on the first pass of each minute saves the usage
// history.
//
// Between passes the thread sleeps until something a pass reads may have
// changed (a press on the coach's cards or a change of them, a settings
// save, the active window or, while names can be a distraction, its name;
// while the user is away
// from a counted application, their return) or until the next moment a pass
// would act on its own: a session's end, a nudge due, an allowance ending,
// the next minute, the user about to count as away. While an
// application is counted the pass comes a second before each minute too, so
// time is booked to its day as a once-a-second pass would book it.
//
// A pass is one call of `run_pass`; tests drive passes on fake clocks and a
// fake desktop. Only this thread uses the tracker's own state.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/focus/focus_coach.h"
#include "app/focus/focus_sampler.h"
#include "app/focus/focus_waiter.h"

namespace pivra {

inline constexpr std::uint64_t kNudgeAfterMs = 3'000;
inline constexpr std::uint64_t kNudgeAgainAfterMs = 120'000;
inline constexpr std::uint64_t kAllowForMs = 300'000;
inline constexpr std::uint64_t kLongestUsageSliceMs = 5'000;
inline constexpr std::uint64_t kMinuteMs = 60'000;

struct TrackerHooks {
  // Shows the settings window on a page ("focus"); the "details" button.
  std::function<void(std::string_view page)> open_settings_page;
  // Runs after the flush of each minute's first pass with that pass's foreground
  // application and idle time (the weekly report check).
  std::function<void(const std::optional<ForegroundApp>& front, std::uint64_t idle_ms)> every_minute;
};

class FocusTracker {
 public:
  // Subscribes to the store's broadcast at once. `steady_ms` is a monotonic
  // clock in milliseconds; wall-clock time comes from the coach.
  FocusTracker(std::shared_ptr<FocusCoach> coach, std::shared_ptr<ActivityStore> store, SettingsStore settings,
               std::shared_ptr<FocusSampler> sampler, TrackerHooks hooks, std::function<std::uint64_t()> steady_ms);

  // One pass; false once the store's broadcast is closed (the thread ends).
  bool run_pass();

  // Passes, with `waiter` between them, until the broadcast closes.
  void run(const std::shared_ptr<FocusWaiter>& waiter);

  // After a pass: how long the thread may sleep before a pass would act on
  // its own, and what else must end the sleep.
  std::uint64_t next_wait_ms() const { return next_wait_ms_; }
  FocusWake next_wake() const { return next_wake_; }

 private:
  struct Nudge {
    enum class Kind : std::uint8_t { none, seen, nudged };
    Kind kind = Kind::none;
    std::string hit;
    std::uint64_t window = 0;
    std::uint64_t since = 0;  // seen: when; nudged: when the card was last shown
  };
  struct Target {
    std::uint64_t window = 0;
    std::string hit;
  };

  bool handle_buttons();
  // Reads the store's events, handling presses on the coach's cards: none
  // once the broadcast closed, else whether one concerned the coach.
  std::optional<bool> take_store_events();
  void handle_action(std::string_view action);
  void extend_session();
  void start_from_button(const FocusStartRequest& request);
  void end_session_if_due();
  void show_phone_summary();
  void handle_distraction(const std::optional<ForegroundApp>& front, const std::string& shown_name,
                          const FocusSettings& settings);
  void clear_nudge();
  void plan_next_wait(std::uint64_t now, bool counting, std::uint64_t idle, std::uint64_t idle_threshold,
                      const FocusSettings& settings);
  std::string display_name(const std::string& exe);

  const std::shared_ptr<FocusCoach> coach_;
  const std::shared_ptr<ActivityStore> store_;
  const SettingsStore settings_;
  const std::shared_ptr<FocusSampler> sampler_;
  const TrackerHooks hooks_;
  const std::function<std::uint64_t()> steady_ms_;

  BroadcastReceiver<ServerEvent> receiver_;
  Nudge nudge_;
  std::optional<Target> last_nudge_;
  bool nudge_shown_ = false;
  std::map<std::string, std::uint64_t> allowed_until_;
  std::unordered_map<std::string, std::string> name_cache_;
  std::uint64_t last_tick_ = 0;
  std::uint64_t last_minute_ = 0;
  std::uint64_t planned_wait_ = 0;  // the sleep before this pass; 0 when passes are driven
  bool was_away_ = false;
  std::string counted_name_;  // in front at the last pass, its time counted
  std::uint64_t next_wait_ms_ = 1'000;
  FocusWake next_wake_;
};

} // namespace pivra
