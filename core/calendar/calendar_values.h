#pragma once
// Readers of single iCalendar values: DATE, DATE-TIME, weekdays and UTC
// offsets. Pure functions of their text; unreadable text gives none.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/calendar/civil_date.h"

namespace pivra {

// The first `count` bytes of `text` as a decimal number; every one must be an
// ASCII digit and `text` must hold at least that many.
std::optional<std::uint32_t> parse_digits(std::string_view text, std::size_t count);
// YYYYMMDD, exactly 8 bytes, an existing date.
std::optional<CivilDate> parse_date_text(std::string_view text);
// YYYYMMDD 'T' HHMM[SS]; seconds 60 to 99 fold to 59.
std::optional<LocalDateTime> parse_date_time_text(std::string_view text);
// MO, TU, ... SU in any ASCII case, surrounding white space allowed.
std::optional<Weekday> parse_weekday(std::string_view text);
// A date-time or a date (at midnight), with one trailing Z ignored.
std::optional<LocalDateTime> parse_until(std::string_view text);
// [+-]HHMM[SS] in seconds east of UTC; fields have no range limits.
std::optional<std::int64_t> parse_utc_offset(std::string_view text);

} // namespace pivra
