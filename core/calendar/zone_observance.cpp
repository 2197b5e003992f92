/*
 * Builds one ZoneObservance from the properties of a zone part. A readable TZOFFSETTO is required;
 * everything else keeps a default or is skipped when absent or unreadable.
 */
#include "core/calendar/zone_observance.h"

#include "core/calendar/calendar_values.h"

namespace pivra {

std::optional<ZoneObservance> read_observance(const std::vector<CalendarProperty>& properties) {
  const CalendarProperty* to = find_property(properties, "TZOFFSETTO");
  std::optional<std::int64_t> offset_to = to ? parse_utc_offset(to->value) : std::nullopt;
  if (!offset_to) return std::nullopt;

  ZoneObservance observance;
  observance.offset_to = *offset_to;
  const CalendarProperty* from = find_property(properties, "TZOFFSETFROM");
  // Falling back to the same offset makes the change zero, so zone_offset_at sees no skipped hour
  // at this onset.
  observance.offset_from = (from ? parse_utc_offset(from->value) : std::nullopt).value_or(*offset_to);
  if (const CalendarProperty* dtstart = find_property(properties, "DTSTART")) {
    // An unreadable DTSTART leaves the 1601 default.
    if (auto value = parse_until(dtstart->value)) observance.dtstart = *value;
  }
  if (const CalendarProperty* rrule = find_property(properties, "RRULE")) observance.rrule = parse_rrule(rrule->value);
  for (const CalendarProperty& property : properties) {
    if (property.name != "RDATE") continue;
    std::string_view rest = property.value;
    std::size_t start = 0;
    while (start <= rest.size()) {
      std::size_t comma = rest.find(',', start);
      if (comma == std::string_view::npos) comma = rest.size();
      // A bad entry is dropped and the rest of the list is still read.
      if (auto value = parse_until(rest.substr(start, comma - start))) observance.rdates.push_back(*value);
      start = comma + 1;
    }
  }
  return observance;
}

} // namespace pivra
