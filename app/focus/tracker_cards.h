#pragma once
// The cards the focus tracker shows when a session or break ends, after a
// focus session with held-back phone notifications, and for a distraction.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/activity.h"
#include "core/focus/focus_records.h"

namespace pivra {

// "Break's over", offering another focus session of `focus_minutes`.
ActivityInput break_over_card(std::uint32_t focus_minutes);

// "Focus session complete": the label (unless it is "Focus"), the time kept,
// the distractions and today's focused total; offers a break and another
// session.
ActivityInput session_complete_card(const FocusRecord& record, std::uint64_t focused_today_ms,
                                    std::uint32_t break_minutes);

// "{} phone notification{} while you focused" with the three busiest
// applications and how many others; none when nothing was counted.
std::optional<ActivityInput> phone_summary_card(const std::map<std::string, std::uint32_t>& per_app);

enum class NudgeForm : std::uint8_t { warn, minimised };

// "{} can wait" or "Minimised {}" with the focus time left.
ActivityInput nudge_card(std::string_view name, std::uint64_t focus_left_ms, NudgeForm form);

} // namespace pivra
