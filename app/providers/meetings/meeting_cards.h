#pragma once
// The two cards of a meeting, both under one id so that the second replaces
// the first: the reminder counting down to the start, then the alert when it
// starts. Their times are clock texts in the local zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/activity.h"
#include "core/calendar/local_zone.h"
#include "core/calendar/occurrences.h"

namespace pivra {

inline constexpr std::string_view kMeetingSource = "pivra.meeting";
// A meeting's cards stay until ten minutes after its start.
inline constexpr std::int64_t kMeetingCardMs = 600000;

// "pivra.meeting.<stable_id of the occurrence key>".
std::string meeting_card_id(std::string_view occurrence_key);

// One "join" button opening the meeting's link, labelled "Join <service>"
// (at most 24 characters), which also removes the card; none without a link.
std::optional<std::vector<Action>> meeting_join_action(const Occurrence& occurrence);

// "09:05" on a 24-hour clock, else "9:05 AM"; empty when the instant has no
// local time.
std::string meeting_time_text(std::int64_t ms, bool use_24h_clock, const LocalZone& zone);
// "10:00–10:30", or the start alone when the end is not after it.
std::string meeting_time_range(std::int64_t start, std::int64_t end, bool use_24h_clock, const LocalZone& zone);

ActivityInput meeting_reminder_card(const Occurrence& occurrence, std::uint64_t now, bool use_24h_clock,
                                    const LocalZone& zone);
ActivityInput meeting_started_card(const Occurrence& occurrence, std::uint64_t now, bool use_24h_clock,
                                   const LocalZone& zone);

} // namespace pivra
