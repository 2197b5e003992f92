#pragma once
// The running session's countdown card and the ids of the coach's cards.

#include <string_view>

#include "core/activity/activity.h"
#include "core/focus/focus_records.h"

namespace pivra {

inline constexpr std::string_view kFocusSource = "pivra.focus";
inline constexpr std::string_view kFocusCardId = "pivra.focus";
inline constexpr std::string_view kNudgeCardId = "pivra.focus-nudge";
inline constexpr std::string_view kPhoneSummaryCardId = "pivra.focus-phone";

// Minutes one press of the running card's extend button adds.
inline constexpr std::uint32_t kExtendMinutes = 5;

// Countdown card "pivra.focus" titled with the label: a focus session shows
// its distraction count and offers "+5 min" (extend) and "End" (end); a break
// offers "Skip break" (end).
ActivityInput build_focus_card(const FocusSession& session);

// "no distractions", "1 distraction", "{} distractions".
std::string distraction_count_text(std::uint32_t count);

} // namespace pivra
