/*
 * Builds the focus coach from the data folder: one local day key loads today's usage and steers
 * the pruning of old day files, and the function behind it then goes to the history, so both agree
 * on where a day begins.
 */
#include "app/focus/focus_startup.h"

#include "app/focus/day_key.h"
#include "core/base/clock.h"

namespace pivra {

FocusClock system_focus_clock() { return FocusClock{[] { return now_ms(); }, current_local_zone()}; }

std::filesystem::path usage_folder(const std::filesystem::path& data_dir) { return data_dir / "usage"; }

std::shared_ptr<FocusCoach> load_focus_coach(const std::filesystem::path& data_dir, const SettingsStore& settings,
                                             std::shared_ptr<ActivityStore> store, const FocusClock& clock) {
  const std::filesystem::path dir = usage_folder(data_dir);
  // The clock is captured by copy, since the history keeps this function after the reference has
  // gone.
  TodayKey today = [clock] { return today_key(clock.now(), *clock.zone); };
  const std::string key = today();
  DayUsage day = load_history(dir, key);
  prune_day_files(dir, key);
  auto history = std::make_shared<UsageHistory>(dir, std::move(day), std::move(today));
  auto coach = std::make_shared<FocusCoach>(settings, std::move(history), dir, std::move(store), clock.now);
  coach->restore_focus_session();
  return coach;
}

} // namespace pivra
