/*
 * Turns parsed VTIMEZONE and VEVENT components into zone and event records, appending each to a
 * list the caller owns. Zoned times refer to their zone by its index in that list, so it may only
 * grow at the end, and the feed's own zones must be read before the events that name them. Within
 * an event, missing database zones are added first, then the start is parsed, and its kind becomes
 * the default for the end, the exceptions and the recurrence dates. Date values all pass through
 * parse_date_value, which decides between UTC, zoned and floating.
 */
#include "core/calendar/calendar_event.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/calendar/ascii_text.h"
#include "core/calendar/calendar_values.h"
#include "core/text/unicode.h"

namespace pivra {

namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// Reads the first eight bytes and ignores what follows, so 20240327T120000 marked as a DATE gives
// 2024-03-27. The result is floating because an all-day date belongs to no zone.
std::optional<EventTime> all_day_value(std::string_view text) {
  if (text.size() < 8) return std::nullopt;
  // A ninth byte of the form 10xxxxxx continues a UTF-8 character, so cutting after eight bytes
  // would split that character.
  if (text.size() > 8 && (static_cast<unsigned char>(text[8]) & 0xC0) == 0x80) return std::nullopt;
  auto date = parse_date_text(text.substr(0, 8));
  if (!date) return std::nullopt;
  EventTime time;
  time.kind = TimeKind::floating;
  time.local = LocalDateTime{*date, 0, 0};
  time.all_day = true;
  return time;
}

bool is_utc_zone_name(std::string_view name) {
  const std::string upper = to_ascii_upper(name);
  return upper == "Z" || upper == "UTC" || upper == "GMT" || upper == "ETC/UTC" || upper == "ETC/GMT" ||
         upper == "COORDINATED UNIVERSAL TIME";
}

// Trims outside the quotes and again inside them. The result is a view into the caller's text and
// must not outlive it.
std::string_view clean_tzid(std::string_view tzid) { return trim_white_space(strip_quotes(trim_white_space(tzid))); }

// The first match wins, so a later zone with the same name is never reached through its name.
std::optional<std::size_t> zone_index(std::string_view name, const std::vector<CalendarZone>& zones) {
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (equals_ignoring_ascii_case(zones[i].tzid, name)) return i;
  }
  return std::nullopt;
}

// The feed's own zones come first, then the names of UTC, then the zones of
// the time-zone database (added to the feed under their database name by
// `add_database_zones`); any other name is read as floating.
DefaultTimeKind kind_of_named_zone(std::string_view tzid, const std::vector<CalendarZone>& zones) {
  const std::string_view name = clean_tzid(tzid);
  if (auto index = zone_index(name, zones)) return {TimeKind::zoned, *index};
  if (is_utc_zone_name(name)) return {TimeKind::utc, 0};
  // This only finds a database zone that is already in the list. add_database_zones must therefore
  // have run for the event's properties, or the time ends up floating.
  if (auto database_name = tzid_zone_name(name)) {
    if (auto index = zone_index(*database_name, zones)) return {TimeKind::zoned, *index};
  }
  return {TimeKind::floating, 0};
}

// A TZID the feed does not define but the time-zone database knows adds that
// database zone to the feed once, so that its times are not read in the
// machine's zone.
void add_database_zones(const std::vector<CalendarProperty>& properties, std::vector<CalendarZone>& zones) {
  for (const CalendarProperty& property : properties) {
    if (property.name != "DTSTART" && property.name != "DTEND" && property.name != "EXDATE" &&
        property.name != "RDATE" && property.name != "RECURRENCE-ID") {
      continue;
    }
    auto tzid = find_param(property.params, "TZID");
    if (!tzid) continue;
    const std::string_view name = clean_tzid(*tzid);
    // The same precedence as in kind_of_named_zone: a name the feed defines, or a name of UTC,
    // must not bring in a database zone.
    if (zone_index(name, zones) || is_utc_zone_name(name)) continue;
    auto database_name = tzid_zone_name(name);
    // Checked again under the database name, because two different TZIDs can lead to the same
    // database zone.
    if (!database_name || zone_index(*database_name, zones)) continue;
    zones.push_back(CalendarZone{std::string(*database_name), {}, named_local_zone(*database_name)});
  }
}

// Both operands must be zero or positive, as the numbers from parse_i64 and the unit factors are.
// The limit is tested by division, before the product could overflow.
std::int64_t saturating_multiply(std::int64_t a, std::int64_t b) {
  if (a != 0 && b > kMax64 / a) return kMax64;
  return a * b;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) { return a > kMax64 - b ? kMax64 : a + b; }

// Zero and negative lengths become an empty duration, with the days cleared too: -PT15M gives -900
// seconds and is stored as 0. This keeps an event from ending before it starts.
EventDuration stored_duration(const EventDuration& duration) {
  return duration.seconds < 1 ? EventDuration{} : duration;
}

bool is_duration_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && ascii_upper(text.front()) == 'P';
}

// The part of a PERIOD item after its "/": an end time or a duration.
EventEnd period_end(std::string_view text, const std::vector<CalendarParam>& params,
                    const std::vector<CalendarZone>& zones, const EventTime& start) {
  text = trim_white_space(text);
  if (is_duration_text(text)) {
    // Text that looks like a duration but cannot be read leaves the instance without its own end;
    // it is not tried as a date.
    if (auto duration = parse_event_duration(text)) return stored_duration(*duration);
    return NoEnd{};
  }
  // An end without Z and without TZID takes the kind and zone of the period's start.
  if (auto end = parse_date_value(text, params, zones, DefaultTimeKind{start.kind, start.zone})) return *end;
  return NoEnd{};
}

// Expects digits only; the caller filters them. An empty string is refused, which rejects a unit
// letter without a number.
std::optional<std::int64_t> parse_i64(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    const int digit = c - '0';
    // Tests before multiplying. With 922337203685477580 read so far, a further 7 gives exactly the
    // largest value, while an 8 is refused.
    if (value > (kMax64 - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

DefaultTimeKind kind_of(const EventTime& time) { return {time.kind, time.zone}; }

// Room for every item of a list value, reserved at once: a line of a
// million dates must not be copied again and again while it grows.
template <typename Item>
void reserve_list_items(std::vector<Item>& items, std::string_view value) {
  const std::size_t needed = items.size() + static_cast<std::size_t>(std::count(value.begin(), value.end(), ',')) + 1;
  // Still growing by half at least, for an event of many short lines.
  if (needed > items.capacity()) items.reserve(std::max(needed, items.capacity() + items.capacity() / 2));
}

// Calls `visit` with every comma-separated item of a list value.
template <typename Visit>
void for_each_list_item(std::string_view value, Visit&& visit) {
  std::size_t start = 0;
  // The <= lets an empty value or a trailing comma produce one last empty item. At the end of the
  // text start becomes size + 1, which stops the loop.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    visit(value.substr(start, comma - start));
    start = comma + 1;
  }
}

} // namespace

// The order of the tests sets the precedence: VALUE=DATE or a length of eight makes an all-day
// value, then a trailing Z means UTC even beside a TZID, then the TZID counts, and only then the
// fallback. A TZID that is not recognized gives a floating time, not the fallback.
std::optional<EventTime> parse_date_value(std::string_view value, const std::vector<CalendarParam>& params,
                                          const std::vector<CalendarZone>& zones, DefaultTimeKind fallback) {
  std::string_view text = trim_white_space(value);
  // Of a PERIOD only the start is read here; read_recurrence_dates takes the part after the slash.
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) text = text.substr(0, slash);
  if (auto kind = find_param(params, "VALUE"); kind && equals_ignoring_ascii_case(*kind, "DATE")) {
    return all_day_value(text);
  }
  if (text.size() == 8) return all_day_value(text);

  DefaultTimeKind chosen = fallback;
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
    text.remove_suffix(1);
    chosen = {TimeKind::utc, 0};
  } else if (auto tzid = find_param(params, "TZID")) {
    chosen = kind_of_named_zone(*tzid, zones);
  }
  auto local = parse_date_time_text(text);
  if (!local) return std::nullopt;
  EventTime time;
  time.kind = chosen.kind;
  // Times that are not zoned carry index 0, so the memberwise comparison of two equal times cannot
  // fail on an index that has no meaning.
  time.zone = chosen.kind == TimeKind::zoned ? chosen.zone : 0;
  time.local = *local;
  return time;
}

namespace {

void append_date_list(const CalendarProperty& property, const std::vector<CalendarZone>& zones,
                      DefaultTimeKind fallback, std::vector<EventTime>& items) {
  reserve_list_items(items, property.value);
  for_each_list_item(property.value, [&](std::string_view text) {
    if (auto item = parse_date_value(text, property.params, zones, fallback)) items.push_back(*item);
  });
}

} // namespace

std::vector<EventTime> date_list(const CalendarProperty& property, const std::vector<CalendarZone>& zones,
                                 DefaultTimeKind fallback) {
  std::vector<EventTime> items;
  append_date_list(property, zones, fallback, items);
  return items;
}

std::vector<EventTime> read_date_lists(const std::vector<CalendarProperty>& properties, std::string_view name,
                                       const std::vector<CalendarZone>& zones, DefaultTimeKind fallback) {
  std::vector<EventTime> all;
  for (const CalendarProperty& property : properties) {
    if (property.name == name) append_date_list(property, zones, fallback, all);
  }
  // Kept as long as the feed: without the room the growth left.
  all.shrink_to_fit();
  return all;
}

std::vector<RecurrenceDate> read_recurrence_dates(const std::vector<CalendarProperty>& properties,
                                                  const std::vector<CalendarZone>& zones, DefaultTimeKind fallback) {
  std::vector<RecurrenceDate> all;
  for (const CalendarProperty& property : properties) {
    if (property.name != "RDATE") continue;
    reserve_list_items(all, property.value);
    for_each_list_item(property.value, [&](std::string_view item) {
      auto time = parse_date_value(item, property.params, zones, fallback);
      // Without a readable start the whole item is dropped, its end included.
      if (!time) return;
      RecurrenceDate date{*time, NoEnd{}};
      if (const std::size_t slash = item.find('/'); slash != std::string_view::npos) {
        date.end = period_end(item.substr(slash + 1), property.params, zones, *time);
      }
      all.push_back(date);
    });
  }
  all.shrink_to_fit();
  return all;
}

std::optional<std::string> text_property(const std::vector<CalendarProperty>& properties, std::string_view name) {
  const CalendarProperty* property = find_property(properties, name);
  if (!property) return std::nullopt;
  // Only the beginning of a huge value is read (an escape takes two bytes
  // for one): the rest would be copied into every meeting and never shown.
  const std::string_view raw = trim_white_space(property->value);
  const std::string text = unescape_text(raw.substr(0, 2 * kMaxEventTextBytes));
  // Trimmed before the cut so that leading white space does not use up the limit, and after it
  // because the cut can leave a space at the end.
  const std::string_view trimmed = trim_white_space(cut_to_bytes(trim_white_space(text), kMaxEventTextBytes));
  if (trimmed.empty()) return std::nullopt;
  // The trimmed text is a view into a local string, so it has to be copied out.
  return std::string(trimmed);
}

// Collects digits until a unit letter closes the number, adding to the total and, for weeks and
// days, to the day count as well. P1DT2H30M gives 86400 + 7200 + 1800 = 95400 seconds and 1 day.
std::optional<EventDuration> parse_event_duration(std::string_view value) {
  std::string_view text = trim_white_space(value);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || ascii_upper(text.front()) != 'P') return std::nullopt;
  text.remove_prefix(1);

  std::int64_t total = 0;
  std::int64_t days = 0;
  std::string digits;
  bool time_part = false;
  for (char raw : text) {
    const char c = ascii_upper(raw);
    if (is_ascii_digit(c)) {
      digits.push_back(c);
      continue;
    }
    if (c == 'T') {
      time_part = true;
      continue;
    }
    auto number = parse_i64(digits);
    if (!number) return std::nullopt;
    std::int64_t unit = 0;
    switch (c) {
      case 'W': unit = 604800; break;
      case 'D': unit = 86400; break;
      // Hours, minutes and seconds count only after the T. A unit of 0 refuses the value, so P1M,
      // a month in ISO 8601, is not taken for one minute.
      case 'H': unit = time_part ? 3600 : 0; break;
      case 'M': unit = time_part ? 60 : 0; break;
      case 'S': unit = time_part ? 1 : 0; break;
      default: break;
    }
    if (unit == 0) return std::nullopt;
    total = saturating_add(total, saturating_multiply(*number, unit));
    if (c == 'W' || c == 'D') days = saturating_add(days, saturating_multiply(*number, c == 'W' ? 7 : 1));
    digits.clear();
  }
  // A number without a unit, as in PT15, is refused.
  if (!digits.empty()) return std::nullopt;
  // Both sums lie between 0 and kMax64, so negating them cannot overflow.
  if (negative) return EventDuration{-total, -days};
  return EventDuration{total, days};
}

void read_zone(const CalendarComponent& vtimezone, std::vector<CalendarZone>& zones) {
  const CalendarProperty* tzid = find_property(vtimezone.properties, "TZID");
  if (!tzid) return;
  // Cleaned in the same way as the TZID parameters in clean_tzid, so that both sides of the name
  // comparison match.
  const std::string_view name = trim_white_space(strip_quotes(trim_white_space(tzid->value)));
  if (name.empty()) return;
  CalendarZone zone;
  zone.tzid = std::string(name);
  for (const CalendarComponent& child : vtimezone.children) {
    if (child.name != "STANDARD" && child.name != "DAYLIGHT") continue;
    if (auto observance = read_observance(child.properties)) zone.observances.push_back(std::move(*observance));
  }
  // A zone without a readable observance is left out. In the list it would hide the database zone
  // of the same name, and an empty observance list is the mark of a database zone.
  if (zone.observances.empty()) return;
  zones.push_back(std::move(zone));
}

// Appends one event, or none if DTSTART is missing or unreadable. Other unreadable properties do
// not discard the event.
void read_event(const CalendarComponent& vevent, std::vector<CalendarZone>& zones,
                std::vector<CalendarEvent>& events) {
  const std::vector<CalendarProperty>& properties = vevent.properties;
  const CalendarProperty* dtstart = find_property(properties, "DTSTART");
  if (!dtstart) return;
  // Must come before the first parse_date_value, which looks zones up but does not add them.
  add_database_zones(properties, zones);
  auto start = parse_date_value(dtstart->value, dtstart->params, zones, DefaultTimeKind{});
  if (!start) return;

  CalendarEvent event;
  event.start = *start;
  const DefaultTimeKind start_kind = kind_of(*start);
  std::optional<EventTime> end;
  if (const CalendarProperty* dtend = find_property(properties, "DTEND")) {
    end = parse_date_value(dtend->value, dtend->params, zones, start_kind);
  }
  // Tests the parsed value, not the presence of the property, so an unreadable DTEND still lets
  // DURATION set the end.
  if (end) {
    event.end = *end;
  } else if (const CalendarProperty* duration = find_property(properties, "DURATION")) {
    if (auto parsed = parse_event_duration(duration->value)) event.end = stored_duration(*parsed);
  }
  event.summary = text_property(properties, "SUMMARY").value_or(std::string(kUntitledEvent));
  const CalendarProperty* uid = find_property(properties, "UID");
  const std::string_view uid_text = uid ? trim_white_space(uid->value) : std::string_view();
  // Without a UID the title and the raw start text stand in, such as Standup@20240327T090000, so
  // the summary must be set first. Two events with the same title and start text then share one
  // uid.
  event.uid = uid_text.empty() ? fmt::format("{}@{}", event.summary, trim_white_space(dtstart->value))
                               : std::string(uid_text);
  event.link = find_meeting_link(properties);
  event.location = text_property(properties, "LOCATION");
  if (const CalendarProperty* status = find_property(properties, "STATUS")) {
    // A cancelled event is kept and only marked, so the code that lists occurrences can still see
    // it.
    event.cancelled = equals_ignoring_ascii_case(trim_white_space(status->value), "CANCELLED");
  }
  if (const CalendarProperty* rrule = find_property(properties, "RRULE")) event.rrule = parse_rrule(rrule->value);
  event.exdates = read_date_lists(properties, "EXDATE", zones, start_kind);
  event.rdates = read_recurrence_dates(properties, zones, start_kind);
  if (const CalendarProperty* recurrence_id = find_property(properties, "RECURRENCE-ID")) {
    event.recurrence_id = parse_date_value(recurrence_id->value, recurrence_id->params, zones, start_kind);
  }
  events.push_back(std::move(event));
}

} // namespace pivra
