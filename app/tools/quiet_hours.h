#pragma once
// Quiet hours: do-not-disturb switches itself on at the daily start time and
// off at the end time. The thread "pivra-quiet-hours" looks at the local time
// every 20 seconds while quiet hours are on (otherwise only when the settings
// are saved) and switches only when it crosses a boundary, so a change made
// by hand in between holds until the next boundary.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/settings/settings.h"
#include "app/settings/settings_store.h"
#include "app/tools/tools_state.h"
#include "core/calendar/local_zone.h"

namespace pivra {

inline constexpr std::string_view kQuietHoursFailed = "failed to start quiet hours";
inline constexpr std::chrono::seconds kQuietHoursPeriod{20};

// Whether `minute` (after local midnight) lies in the quiet hours: never
// when they are off or start equals end; a window whose start is later than
// its end runs across midnight.
bool inside_quiet_hours(const QuietHours& quiet, std::uint32_t minute);

// The switching rule. The first look switches on only when inside (outside
// at start nothing changes); later looks switch when inside-or-outside
// changed. The value to apply, or nothing.
class QuietHoursEdges {
 public:
  std::optional<bool> look(bool inside);

 private:
  std::optional<bool> previous_;
};

struct QuietHoursClock {
  std::function<std::uint64_t()> now_ms;
  std::shared_ptr<const LocalZone> zone;
  // Waits one period when `timed`, else until the settings are saved; the
  // loop ends when it returns false (tests only).
  std::function<bool(bool timed)> sleep;
};

// One round: reads the settings and the local minute and switches through
// apply_dnd when an edge was crossed. True when the time of day can make the
// next round switch (quiet hours on, with a window).
bool quiet_hours_round(QuietHoursEdges& edges, const SettingsStore& settings, ToolsState& tools,
                       const QuietHoursClock& clock);

// The body of "pivra-quiet-hours".
void run_quiet_hours(const SettingsStore& settings, ToolsState& tools, const QuietHoursClock& clock);

} // namespace pivra
