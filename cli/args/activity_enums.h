/*
 * Ties each enumeration to a table of names through the enumerator's numeric value, so turning a
 * value into its name is a plain array lookup.
 */
#pragma once
// The activity enumerations that the command line accepts by name. Their
// names are the lower-case JSON forms.

#include <array>
#include <string_view>

namespace pivra::cli {

enum class ActivityState { Active, Success, Warning, Error, Info };
enum class ActivityPriority { Low, Normal, High, Urgent };
enum class ActivityTemplate { Status, Progress, Countdown, Media, Level, Alert };

// Each table must keep the order of its enum: Warning is 2 and kStateNames[2] is "warning". An
// enumerator inserted in the middle without its name would shift all later ones.
inline constexpr std::array<std::string_view, 5> kStateNames{"active", "success", "warning", "error", "info"};
inline constexpr std::array<std::string_view, 4> kPriorityNames{"low", "normal", "high", "urgent"};
inline constexpr std::array<std::string_view, 6> kTemplateNames{"status", "progress", "countdown",
                                                                  "media",  "level",    "alert"};

// The argument must be a declared enumerator, as the index is unchecked. The views point to string
// literals and stay valid for the whole run.
inline std::string_view state_name(ActivityState s) { return kStateNames[static_cast<std::size_t>(s)]; }
inline std::string_view priority_name(ActivityPriority p) { return kPriorityNames[static_cast<std::size_t>(p)]; }
inline std::string_view template_name(ActivityTemplate t) { return kTemplateNames[static_cast<std::size_t>(t)]; }

} // namespace pivra::cli
