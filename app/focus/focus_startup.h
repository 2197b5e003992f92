#pragma once
// The focus coach at start-up, in its fixed order: today's usage loaded, day
// files older than 90 days deleted, the coach built, the stored session
// restored (its card goes to the store before any page exists).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/focus/focus_coach.h"
#include "core/calendar/local_zone.h"

namespace pivra {

// What the coach reads the time from: the wall clock and the local zone that
// turns it into day keys.
struct FocusClock {
  std::function<std::uint64_t()> now;
  std::shared_ptr<const LocalZone> zone;
};

// now_ms and the machine's zone.
FocusClock system_focus_clock();

// The usage folder inside the data folder.
std::filesystem::path usage_folder(const std::filesystem::path& data_dir);

std::shared_ptr<FocusCoach> load_focus_coach(const std::filesystem::path& data_dir, const SettingsStore& settings,
                                             std::shared_ptr<ActivityStore> store,
                                             const FocusClock& clock = system_focus_clock());

} // namespace pivra
