#pragma once
// What the usage history says about a day and a week: the card of today's
// screen time, the totals of one Monday-to-Sunday week and the short text
// that compares two totals. Weeks are read from the day files each time
// (the day in memory counts with its unsaved time); nothing is cached.

#include <cstdint>
#include <string>
#include <vector>

#include "app/focus/focus_coach.h"
#include "core/calendar/civil_date.h"

namespace pivra {

inline constexpr std::string_view kUsageSummaryCardId = "pivra.usage-summary";

// One of a week's busiest applications.
struct AppUsage {
  std::string app;
  std::uint64_t ms = 0;
  bool operator==(const AppUsage&) const = default;
};

struct WeekSummary {
  std::string start;  // day key of the Monday
  std::uint32_t days_with_data = 0;
  std::uint64_t focus_ms = 0;
  std::uint32_t sessions = 0;
  std::uint32_t completed = 0;
  std::uint32_t ended_early = 0;
  std::uint32_t distractions = 0;
  std::uint64_t screen_ms = 0;
  std::vector<AppUsage> top_apps;  // at most three, most time first, ties by name
  bool operator==(const WeekSummary&) const = default;
};

// This week (the one holding today) and the one before it.
struct WeekCompare {
  WeekSummary this_week;
  WeekSummary last_week;
};

// "+1h 5m", "same" or "−2m" (U+2212): `a` against `b` in whole minutes.
std::string compare_minutes_text(std::uint64_t a, std::uint64_t b);

WeekSummary build_week_report(FocusCoach& coach, CivilDate monday);
WeekCompare build_week_compare(FocusCoach& coach);

// Compact JSON in field order.
std::string week_summary_to_json(const WeekSummary& week);
std::string week_compare_to_json(const WeekCompare& compare);

// A card about usage: status, info, a "Details" button that dismisses it,
// the subtitle cut to the store's 240 characters.
ActivityInput usage_card(std::string_view id, std::string_view icon, std::string title, std::string_view subtitle,
                         double ttl);

// The card of today's screen time and its busiest applications.
ActivityInput usage_summary_card(const DayUsage& today);
// Puts that card for today on the island (a refusal is logged).
void build_usage_summary(FocusCoach& coach);

// Today's local date by the coach's clock.
CivilDate today_date(FocusCoach& coach);

} // namespace pivra
