#pragma once
// The weekly report: once per ISO week, the first time the tracker's
// once-a-minute pass finds the user present, last week is summed up on a
// card and compared with the week before. focus-report.json in the usage
// folder remembers the week that was last considered ({"week":"2026-W11"}).

#include <cstdint>
#include <optional>
#include <string>

#include "app/focus/usage_report.h"
#include "app/foreground/foreground_app.h"

namespace pivra {

inline constexpr std::string_view kWeekReportCardId = "pivra.focus-week";

// The week in focus-report.json; empty when the file is missing, unreadable
// or not such an object.
std::string read_report_week(const std::filesystem::path& path);

// The card about `last` (which has screen time or sessions) against `before`.
ActivityInput week_report_card(const WeekSummary& last, const WeekSummary& before);

// Does nothing on the lock screen, while the user is idle, with the weekly
// report off, or when this ISO week was considered already. Otherwise marks
// the week and shows the card when last week holds anything. A mark that
// cannot be written is logged and tried again at the next call.
void check_weekly_report(FocusCoach& coach, const std::optional<ForegroundApp>& front, std::uint64_t idle_ms);

} // namespace pivra
