#pragma once
// The focus coach's one shared record: the running session or break with its
// countdown card and file, the usage history, the last focus label, the
// phone tally and the calendar blocks already started. Built once at start-up
// and shared with the tracker thread, the native commands, the local API, the
// tray, the meetings provider and the phone link, all on their own threads.
//
// Four parts have a lock each (session, last label, phone tally, calendar
// starts). The coach never holds two of them together and never holds one
// while it calls the activity store, the settings or the file system. Changes
// of the session are numbered under its lock and published after it, in
// order, under a lock of their own; that lock and the usage history's are the
// only ones held during file work.
//
//   coach->start_focus_session({.minutes = 50, .label = "Deep work"});
//   coach->stop_focus_session();
//   coach->note_phone_during_focus(card_id, notification_app);  // phone link
//   coach->claim_calendar_focus_start(key, start, now);         // meetings provider

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/focus/focus_session_file.h"
#include "app/focus/usage_history.h"
#include "app/settings/settings_store.h"
#include "app/store/activity_store.h"
#include "core/base/result.h"
#include "core/focus/focus_control.h"
#include "core/focus/focus_records.h"

namespace pivra {

// The texts of a refused start.
inline constexpr std::string_view kMinutesRangeError = "minutes must be between 1 and 240";

// Phone notifications held back during a focus session, for the summary the
// tracker shows once it is over.
struct PhoneTally {
  std::set<std::string, std::less<>> counted;    // card ids already counted
  std::map<std::string, std::uint32_t> per_app;  // by name ("Phone" when none)
  bool operator==(const PhoneTally&) const = default;
};

class FocusCoach;

// Exclusive access to the running-session slot. Whoever changes the slot
// numbers the change with `changed()` and saves it (FocusCoach::
// save_focus_session) once the guard is gone.
class LockedFocusSession {
 public:
  std::optional<FocusSession>& slot();
  SessionChange changed();
  void unlock() { lock_.unlock(); }

 private:
  friend class FocusCoach;
  explicit LockedFocusSession(FocusCoach& coach);
  FocusCoach* coach_;
  std::unique_lock<std::mutex> lock_;
};

class FocusCoach : public FocusControl {
 public:
  // `usage_dir` holds focus-session.json and focus-report.json beside the day
  // files; `now` gives milliseconds since the Unix epoch.
  FocusCoach(SettingsStore settings, std::shared_ptr<UsageHistory> history, const std::filesystem::path& usage_dir,
             std::shared_ptr<ActivityStore> store, std::function<std::uint64_t()> now);
  FocusCoach(const FocusCoach&) = delete;
  FocusCoach& operator=(const FocusCoach&) = delete;

  const SettingsStore& settings() const { return settings_; }
  UsageHistory& history() { return *history_; }
  const std::filesystem::path& session_path() const { return session_file_.path(); }
  const std::filesystem::path& report_path() const { return report_path_; }
  ActivityStore& store() { return *store_; }
  std::uint64_t now() const { return now_(); }

  LockedFocusSession lock_focus_session() { return LockedFocusSession(*this); }
  std::optional<FocusSession> current_focus_session();

  // Starts a focus session or break, ending (and recording) one that runs.
  // Fails with kMinutesRangeError outside 1 to 240 minutes; a refused focus
  // start still replaces the last label.
  Result<FocusStatus> start_focus_session(const FocusStartRequest& request) override;
  // Ends what runs (a focus session of a minute or more is recorded), deletes
  // the session file and removes the running and nudge cards.
  FocusStatus stop_focus_session() override;
  FocusStatus read_focus_status() override;
  std::vector<DayUsage> list_usage_days(std::uint32_t days) override { return history_->list_usage_days(days); }

  // Writes focus-session.json for a change (deletes it for none).
  void save_focus_session(const SessionChange& change);
  // Hands one of the coach's cards to the store; a refusal is logged.
  void push_focus_card(const ActivityInput& card);
  // Saves a change and shows it under the running card's id: `card`, or no
  // card at all for none. A change older than one already published is
  // skipped, so racing starts and stops leave the file and the island as
  // the slot is.
  void publish_session_change(const SessionChange& change, const std::optional<ActivityInput>& card);

  // At start-up: resumes the stored session, records one that ran out while
  // the application was not running, or drops an impossible one.
  void restore_focus_session();

  // The label of the latest focus start as asked for (before cleaning).
  std::optional<std::string> last_label();

  // The phone link's hook for a card it is about to show: while a focus
  // session (not a break) runs and quiet_phone is on, counts the card once
  // per id under the notification's application (trimmed; "Phone" when
  // blank) and returns true: hold the card back. Cards that must always show
  // (codes, money, calls, urgent ones) are the caller's to leave out.
  bool note_phone_during_focus(std::string_view card_id, std::string_view app);
  // The tally so far, leaving it empty.
  PhoneTally take_phone_tally();

  // The meetings provider's once-only check for a calendar focus block:
  // forgets blocks that started a day or more before `now`, records this
  // one, and returns true only when it was not recorded before.
  bool claim_calendar_focus_start(std::string_view occurrence_key, std::uint64_t start, std::uint64_t now);

 private:
  friend class LockedFocusSession;

  const SettingsStore settings_;
  const std::shared_ptr<UsageHistory> history_;
  FocusSessionFile session_file_;
  const std::filesystem::path report_path_;
  const std::shared_ptr<ActivityStore> store_;
  const std::function<std::uint64_t()> now_;

  std::mutex session_lock_;
  std::optional<FocusSession> session_;
  std::uint64_t session_changes_ = 0;

  std::mutex publish_lock_;  // serialises publications; held while the file and the store are written
  std::uint64_t published_ = 0;

  std::mutex label_lock_;
  std::optional<std::string> last_label_;

  std::mutex tally_lock_;
  PhoneTally tally_;

  std::mutex calendar_lock_;
  std::map<std::string, std::uint64_t, std::less<>> calendar_starts_;
};

} // namespace pivra
