#pragma once
// The texts of `pivra status`, `pivra focus` and `pivra usage`, and how the
// words after `pivra focus` choose a request. Names are cut and padded by
// characters (code points), never by bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/focus/focus_records.h"

namespace pivra::cli {

inline constexpr std::string_view kFocusUsageError = "a break takes one duration at most (pivra focus break [duration])";

// "0 sessions", "1 session", "2 sessions".
std::string plural(std::uint32_t count, std::string_view noun);

// A duration rounded up to whole minutes ("90s" is 2, a bare "25" is
// seconds, so 1); fails with the duration's own message, for no time at all,
// or "'{}' is too long".
Result<std::uint32_t> focus_minutes(std::string_view text);

// What the words ask for.
struct FocusStop {
  bool operator==(const FocusStop&) const = default;
};
struct FocusShow {
  bool operator==(const FocusShow&) const = default;
};
using FocusWords = std::variant<FocusStop, FocusShow, FocusStartRequest>;
// Fails with a message for the user (a duration that cannot be read, or
// "break" with more than one further word).
Result<FocusWords> read_focus_words(std::span<const std::string> words);

// One line without a session, two while one runs; no line break at the end.
std::string render_focus_status(const FocusStatus& status, std::uint64_t now_ms);

// After `pivra focus stop`: what was stopped (the session as it was just
// before) and the day's line; as render_focus_status when nothing ran.
std::string render_focus_stopped(const std::optional<FocusSession>& stopped, const FocusStatus& after,
                                 std::uint64_t now_ms);

// `width` × value / largest cells of "█", rounded, at least 1 and at most
// `width`; empty when `largest` is 0.
std::string usage_bar(std::uint64_t value, std::uint64_t largest, std::uint64_t width);

// The report of the days as the application sent them; no white space at
// the end.
std::string render_usage_report(std::span<const DayUsage> days);

} // namespace pivra::cli
