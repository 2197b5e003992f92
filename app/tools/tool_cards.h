#pragma once
// The cards of the timer and the stopwatch, and the one way the quick tools
// put a card on the island: as a built-in activity, with a refusal written to
// standard error.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/store/activity_store.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kTimerCardId = "pivra.timer";
inline constexpr std::string_view kStopwatchCardId = "pivra.stopwatch";
inline constexpr std::string_view kTimerAddAction = "add";
inline constexpr std::string_view kStopwatchStopAction = "stop";
inline constexpr std::uint32_t kMaxTimerMinutes = 1440;
inline constexpr std::string_view kToolCardRejectedLine = "[pivra] tool activity rejected: {}";

// At least 1 (0 counts as 1), at most a day.
std::uint32_t timer_minutes(std::uint32_t asked);
// "{} h timer" for whole hours, else "{} min timer".
std::string timer_title(std::uint32_t minutes);
// A stopped stopwatch's time from its start to `now` (0 when the clock went
// back): "1:15.3" below an hour, "1:02:03" from an hour on.
std::string stopwatch_elapsed_text(std::uint64_t started_at, std::uint64_t now);

ActivityInput timer_card(std::uint32_t minutes, std::uint64_t now);
ActivityInput stopwatch_card(std::uint64_t now);
ActivityInput stopped_stopwatch_card(std::uint64_t started_at, std::uint64_t now);

// Upserts a built-in card; a refusal is written to standard error.
void upsert_tool_card(ActivityStore& store, const ActivityInput& card);

} // namespace pivra
