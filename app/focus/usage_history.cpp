/*
 * Keeps the current day's usage in memory and one JSON file per day on disk. Calls that record or
 * list usage fetch today's key, take lock_ and let roll_over change days before they go on, so a
 * new day needs no timer. Finished sessions are saved at once; app time only raises dirty_ and
 * waits for flush_usage_history. Days that could not be written wait in unsaved_. lock_ guards the
 * data in memory and save_lock_ the writes and their version marks; where both are held, lock_ is
 * taken first.
 */
#include "app/focus/usage_history.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "app/focus/day_key.h"
#include "core/base/stored_file.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"
#include "core/json/stored_json.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

constexpr std::string_view kRecordSaveFailed = "[pivra] could not save focus history: {}";
constexpr std::string_view kFlushFailed = "[pivra] could not save usage history: {}";

void log_line(std::string_view pattern, std::string_view error) {
  fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(pattern), error));
  std::fflush(stderr);
}

std::filesystem::path day_path(const std::filesystem::path& dir, std::string_view key) {
  return dir / (std::string(key) + ".json");
}

DayUsage empty_day(std::string_view key) {
  DayUsage day;
  day.date = std::string(key);
  return day;
}

// Tests against the room left above `a`, because a + b would already have wrapped by the time it
// could be compared.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

JsonResult<DayUsage> read_day_text(std::string_view text, std::vector<JsonError>& skipped) {
  return read_json(text, [&skipped](const JsonValue& value) { return read_stored_day_usage(value, skipped); });
}

// The key wins over whatever date the file holds: save_day_usage names the file after day.date, so
// a mismatched date would send the next save to another day's file.
DayUsage dated(std::optional<DayUsage> day, std::string_view key) {
  if (!day) return empty_day(key);
  day->date = std::string(key);
  return std::move(*day);
}

// An earlier day that is only shown: what reads is taken, nothing is written.
DayUsage read_day_file(const std::filesystem::path& dir, std::string_view key) {
  auto text = read_stored_file(day_path(dir, key), kDayUsageFileLimit);
  if (!text) return empty_day(key);
  std::vector<JsonError> skipped;
  auto day = read_day_text(*text, skipped);
  return dated(day ? std::optional<DayUsage>(std::move(*day)) : std::nullopt, key);
}

} // namespace

DayUsage load_history(const std::filesystem::path& dir, std::string_view key) {
  return dated(load_stored_json<DayUsage>(day_path(dir, key), kDayUsageFileLimit, false, "", read_day_text), key);
}

Status save_day_usage(const std::filesystem::path& dir, const DayUsage& day) {
  return save_stored_file(day_path(dir, day.date), day_usage_to_json(day));
}

// Drops day files whose name sorts before the cut-off; the cut-off day itself stays. This relies
// on keys whose text order is date order. A file that can't be removed is left, and the rest still
// go.
void prune_day_files(const std::filesystem::path& dir, std::string_view today) {
  std::optional<std::string> cut_off = day_key_before(today, kKeptDayFiles);
  if (!cut_off) return;
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return;
    const std::filesystem::path& path = it->path();
    if (!is_day_file(path) || path.stem().string() >= *cut_off) continue;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

UsageHistory::UsageHistory(std::filesystem::path dir, DayUsage today, TodayKey today_key)
    : dir_(std::move(dir)), today_key_(std::move(today_key)), day_(std::move(today)) {}

// Expects lock_ to be held. Makes day_ the day of `key`, first saving the old day if it has
// unwritten changes.
void UsageHistory::roll_over(const std::string& key) {
  if (day_.date == key) return;
  if (dirty_.exchange(false)) {
    if (!save_numbered(day_, version_)) {
      // Kept aside for the next flush rather than dropped with the day.
      std::erase_if(unsaved_, [&](const Unsaved& kept) { return kept.day.date == day_.date; });
      unsaved_.push_back(Unsaved{std::move(day_), version_});
    }
  }
  auto kept = std::find_if(unsaved_.begin(), unsaved_.end(), [&](const Unsaved& u) { return u.day.date == key; });
  if (kept != unsaved_.end()) {
    // The clock went back to a day that is still waiting to be written.
    day_ = std::move(kept->day);
    unsaved_.erase(kept);
    dirty_.store(true);
  } else {
    day_ = load_history(dir_, key);
  }
  changed();
}

void UsageHistory::record_focus_session(const FocusRecord& record) {
  const std::string key = today_key_();
  std::lock_guard lock(lock_);
  roll_over(key);
  day_.sessions.push_back(record);
  changed();
  if (Status saved = save_numbered(day_, version_); !saved) {
    dirty_.store(true);  // the next flush writes it
    log_line(kRecordSaveFailed, saved.error().message);
  }
}

void UsageHistory::add_app_usage(std::string_view name, std::uint64_t ms) {
  const std::string key = today_key_();
  {
    std::lock_guard lock(lock_);
    roll_over(key);
    if (!name.empty() && ms > 0) {
      auto [entry, added] = day_.apps.try_emplace(std::string(name), 0);
      entry->second = saturating_add(entry->second, ms);
      changed();
    }
  }
  // Raised after the edit: if a flush cleared the flag too early to copy this time, the flag is up
  // again for the next one.
  dirty_.store(true);
}

DayUsage UsageHistory::read_today_usage() {
  const std::string key = today_key_();
  std::lock_guard lock(lock_);
  roll_over(key);
  return day_;
}

std::vector<DayUsage> UsageHistory::list_usage_days(std::uint32_t count) {
  const std::uint32_t n = std::clamp<std::uint32_t>(count, 1, kMaxListedDays);
  const std::string key = today_key_();
  {
    std::lock_guard lock(lock_);
    roll_over(key);
  }
  std::vector<DayUsage> days;
  days.reserve(n);
  // Runs from the oldest day to today: n = 3 gives offsets 2, 1 and 0. A day without a key still
  // takes a slot, as an empty day, so the list has n entries.
  for (std::uint32_t i = n; i-- > 0;) {
    std::optional<std::string> earlier = day_key_before(key, i);
    days.push_back(earlier ? read_day(*earlier) : empty_day(""));
  }
  return days;
}

// Memory comes first, since day_ and the days in unsaved_ can be newer than their files. The file
// is read after lock_ is let go.
DayUsage UsageHistory::read_day(std::string_view key) {
  {
    std::lock_guard lock(lock_);
    if (day_.date == key) return day_;
    for (const Unsaved& kept : unsaved_) {
      if (kept.day.date == key) return kept.day;
    }
  }
  return read_day_file(dir_, key);
}

void UsageHistory::flush_usage_history() {
  // Cleared before the copy is made, so a change that arrives during the writing raises it again
  // and still reaches a later flush.
  const bool was_dirty = dirty_.exchange(false);
  std::vector<Unsaved> pending;
  {
    std::lock_guard lock(lock_);
    pending = unsaved_;
    if (was_dirty) pending.push_back(Unsaved{day_, version_});
  }
  for (Unsaved& day : pending) {
    Status saved = save_numbered(day.day, day.version);
    {
      std::lock_guard lock(lock_);
      auto kept = std::find_if(unsaved_.begin(), unsaved_.end(),
                               [&](const Unsaved& u) { return u.day.date == day.day.date; });
      if (saved) {
        // A kept copy newer than what was written stays: if version 7 was copied here and
        // roll_over then set version 9 aside, writing 7 doesn't settle 9.
        if (kept != unsaved_.end() && kept->version <= day.version) unsaved_.erase(kept);
        continue;
      }
      // Tried again at the next flush: today through the flag, a day the
      // clock has left meanwhile through the days kept aside.
      if (day.day.date == day_.date) {
        dirty_.store(true);
      } else if (kept == unsaved_.end()) {
        unsaved_.push_back(std::move(day));
      }
    }
    log_line(kFlushFailed, saved.error().message);
  }
}

Status UsageHistory::clear_usage_history() {
  std::lock_guard lock(lock_);
  day_ = empty_day(day_.date);
  unsaved_.clear();
  dirty_.store(false);
  changed();
  std::lock_guard save(save_lock_);
  // A flush that copied the day before the clear must not write it back.
  saved_versions_.clear();
  saved_versions_[day_.date] = version_;
  std::error_code error;
  std::filesystem::directory_iterator entries(dir_, error);
  if (error) return {};
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return {};
    // A day's backup (a damaged file kept aside) is history too.
    const std::filesystem::path& path = it->path();
    // For a name ending in .json.bak the stem still ends in .json, so a backup is judged by the
    // same name test as the day file.
    if (!is_day_file(path) && !(path.extension() == ".bak" && is_day_file(path.stem()))) continue;
    std::error_code removed;
    std::filesystem::remove(it->path(), removed);
    if (removed) return Error{removed.message()};
  }
  return {};
}

Status UsageHistory::save_numbered(const DayUsage& day, std::uint64_t version) {
  // Only the last few days can still be written; older marks are dropped.
  constexpr std::size_t kKeptMarks = 8;
  std::lock_guard save(save_lock_);
  auto mark = saved_versions_.find(day.date);
  // Reports success without writing when a newer version of that day has been saved or cleared:
  // with the mark at 9, a flush still carrying version 7 returns here and overwrites nothing. An
  // equal version is written again.
  if (mark != saved_versions_.end() && version < mark->second) return {};
  Status saved = save_day_usage(dir_, day);
  if (!saved) return saved;
  saved_versions_[day.date] = version;
  if (saved_versions_.size() > kKeptMarks) {
    saved_versions_.erase(std::min_element(saved_versions_.begin(), saved_versions_.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  return saved;
}

} // namespace pivra
