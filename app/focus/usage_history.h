#pragma once
// Per-day usage history: how long each application was in front on each
// local calendar day, and the focus sessions finished that day. One day is
// held in memory (the day the clock says it is whenever someone touches it);
// every day lives in a file of its own in the usage folder, named by its day
// key (day_key.h). The tracker adds time every second and flushes about once
// a minute; recorded focus sessions are written at once.
//
// Saves never lose what is in memory: a failed flush or record save leaves
// the day marked unsaved and the next flush tries again; an earlier day whose
// save failed when the clock moved on is kept aside until a flush writes it.
// Saves are numbered, so a slow writer never puts back an older state of a
// day over a newer one (or over a clear).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/focus/focus_records.h"

namespace pivra {

inline constexpr std::uint32_t kMaxListedDays = 90;
inline constexpr std::uint32_t kKeptDayFiles = 90;

// Today's day key, asked anew on every access.
using TodayKey = std::function<std::string()>;

// A day file, application times and sessions that do not read left out, or
// the empty day carrying `key` when the file is missing, unreadable (a link at
// its name is followed only to the user's regular file) or not one DayUsage object; the date inside is
// replaced by `key`. It is the day saved over next, so a file not read whole
// is kept as "<date>.json.bak" first.
DayUsage load_history(const std::filesystem::path& dir, std::string_view key);
// Writes the day to "<date>.json" in `dir` through a temporary sibling,
// creating the folder first.
Status save_day_usage(const std::filesystem::path& dir, const DayUsage& day);
// Deletes the day files dated more than 90 days before `today`; everything
// else stays. Never fails.
void prune_day_files(const std::filesystem::path& dir, std::string_view today);

class UsageHistory {
 public:
  // `today` is the day loaded for today's key (load_history).
  UsageHistory(std::filesystem::path dir, DayUsage today, TodayKey today_key);
  UsageHistory(const UsageHistory&) = delete;
  UsageHistory& operator=(const UsageHistory&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Today's day key by the history's clock.
  std::string today() const { return today_key_(); }

  // Appends a finished session to today and writes today's file at once.
  void record_focus_session(const FocusRecord& record);
  // Adds foreground time to an application's entry of today (memory only).
  void add_app_usage(std::string_view name, std::uint64_t ms);
  DayUsage read_today_usage();
  // The last `count` days (1 for 0, at most 90), oldest first, today last;
  // a day without a file is empty.
  std::vector<DayUsage> list_usage_days(std::uint32_t count);
  // Writes what is not saved yet.
  void flush_usage_history();
  // Empties today (keeping its date) and deletes every day file and day
  // backup; the first failed deletion ends the loop and is returned.
  Status clear_usage_history();

  // One day as it stands, without moving the day in memory to today: the
  // day in memory or an unsaved earlier day when the key is theirs, else the
  // file's.
  DayUsage read_day(std::string_view key);
  // Whether time was added that no save has written yet.
  bool dirty() const { return dirty_.load(); }

 private:
  // With lock_ held.
  void roll_over(const std::string& key);
  void changed() { ++version_; }
  // Writes `day` unless a newer state of the same day was written already.
  Status save_numbered(const DayUsage& day, std::uint64_t version);

  const std::filesystem::path dir_;
  const TodayKey today_key_;

  std::mutex lock_;  // guards day_, version_ and unsaved_; may be held while saving
  DayUsage day_;
  std::uint64_t version_ = 1;
  struct Unsaved {
    DayUsage day;
    std::uint64_t version = 0;
  };
  std::vector<Unsaved> unsaved_;  // earlier days whose save failed at a roll-over

  std::atomic<bool> dirty_{false};

  std::mutex save_lock_;  // one save at a time; taken after lock_ when both are held
  std::map<std::string, std::uint64_t, std::less<>> saved_versions_;  // per day, the state last written
};

} // namespace pivra
