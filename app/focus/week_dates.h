#pragma once
// Monday-to-Sunday weeks of local dates and their ISO 8601 week keys
// ("2026-W11"), for the weekly comparisons of the usage history.

#include <array>
#include <string>

#include "core/calendar/civil_date.h"

namespace pivra {

// The Monday on or before `date`.
CivilDate week_start(CivilDate date);
// The day keys of the week that begins on `monday`, Monday to Sunday.
std::array<std::string, 7> week_day_keys(CivilDate monday);
// The Mondays 7 and 14 days before the Monday of `date`'s week.
std::array<CivilDate, 2> previous_week_starts(CivilDate date);
// The ISO week-numbering year, "-W" and the two-digit week number.
std::string iso_week_key(CivilDate date);

} // namespace pivra
