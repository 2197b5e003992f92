#pragma once
// The memo card: recording (with Stop), saved (with Show in folder) or failed.

#include <cstdint>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kMemoCardId = "pivra.memo";
inline constexpr std::string_view kMemoStopAction = "stop";
inline constexpr std::string_view kMemoRevealAction = "reveal";

ActivityInput memo_recording_card(std::uint64_t started_at, std::uint64_t max_ms);
ActivityInput memo_saved_card(std::uint64_t duration_ms, bool on_shelf, bool stopped_at_limit);
// The message cut to 150 characters; "Something went wrong" when it is empty.
ActivityInput memo_failed_card(std::string_view message);

} // namespace pivra
