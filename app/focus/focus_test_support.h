#pragma once
// Test support for the focus coach: a data folder of its own, a wall clock
// the test sets, the zone Europe/Berlin, the real activity store and settings
// store, and the coach built by the start-up steps.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/focus/focus_startup.h"
#include "app/settings/settings_store.h"
#include "app/store/activity_store.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {

// 2026-03-09 10:00:00 in Berlin (09:00 UTC), a Monday.
inline constexpr std::uint64_t kMonday10am = 1773046800000;
inline constexpr std::uint64_t kMinute = 60'000;

struct FocusWorld {
  TempFolder data;
  std::shared_ptr<std::atomic<std::uint64_t>> wall = std::make_shared<std::atomic<std::uint64_t>>(kMonday10am);
  FocusClock clock{[wall = wall] { return wall->load(); }, named_local_zone("Europe/Berlin")};
  SettingsStore settings{data.path() / "settings.json", Settings{}};
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>([wall = wall] { return wall->load(); });
  std::shared_ptr<FocusCoach> coach;

  FocusWorld() { start(); }

  // Runs the start-up steps again on the same folder (a restart).
  void start() { coach = load_focus_coach(data.path(), settings, store, clock); }

  std::filesystem::path usage() const { return data.path() / "usage"; }
  std::filesystem::path session_file() const { return usage() / "focus-session.json"; }
  void advance(std::uint64_t ms) { wall->fetch_add(ms); }
  void set_time(std::uint64_t ms) { wall->store(ms); }

  void change_focus_settings(const std::function<void(FocusSettings&)>& change) {
    Settings settings_now = snapshot_settings(settings);
    change(settings_now.focus);
    ASSERT_TRUE(write_settings(settings, settings_now));
  }

  std::optional<Activity> card(std::string_view id) const { return store->get(id); }
};

} // namespace pivra::test
