#pragma once
// The lowest layer of the calendar reader: feed text to a tree of components
// and content lines. It knows nothing of events or time and never fails except
// for the one whole-text test.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pivra {

struct CalendarParam {
  std::string name;  // trimmed, ASCII upper case; may be empty
  std::string value; // trimmed, outer double quotes removed
};

struct CalendarProperty {
  std::string name; // trimmed, ASCII upper case, never empty
  std::vector<CalendarParam> params;
  std::string value; // raw: neither trimmed nor unescaped
};

struct CalendarComponent {
  std::string name; // empty for the root that stands for the whole text
  std::vector<CalendarProperty> properties;
  std::vector<CalendarComponent> children;
};

inline constexpr std::string_view kNotACalendarError = "That link isn't a calendar (iCal) address.";
// The root plus eight open components.
inline constexpr std::size_t kMaxComponentStack = 9;

struct CalendarReadError {
  std::string message;
};

// An END that names no open component is ignored; a VEVENT that begins inside
// a component that never holds one (an event, to-do, zone, alarm, ...) closes
// that component first, so a lost END line does not swallow later events.
std::variant<CalendarComponent, CalendarReadError> read_calendar_text(std::string_view text);

using ComponentVisitor = std::function<void(const CalendarComponent&)>;
// Calls `visit` for every component named `name` below `parent`; a match is
// not searched further, and the other event-like components are skipped whole.
void walk_components(const CalendarComponent& parent, std::string_view name, const ComponentVisitor& visit);

const CalendarProperty* find_property(const std::vector<CalendarProperty>& properties, std::string_view name);
std::optional<std::string_view> find_param(const std::vector<CalendarParam>& params, std::string_view name);
std::optional<CalendarParam> split_param(std::string_view segment);
std::string unescape_text(std::string_view value);

// Closes the innermost open component into its parent; the root stays.
void end_component(std::vector<CalendarComponent>& stack);

} // namespace pivra
