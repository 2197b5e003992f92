/*
 * Turns feed text into a tree of components with properties and parameters, and searches that
 * tree. read_calendar_text cuts the text at newlines, Unfolder joins folded lines,
 * read_content_line splits each logical line, and apply_property keeps a stack of open components,
 * each moved into its parent when it closes. The bottom of the stack is a root that stays open and
 * is returned, so VCALENDAR is one of its children. A line that cannot be read is skipped and the
 * reading goes on.
 */
#include "core/calendar/content_lines.h"

#include "core/calendar/ascii_text.h"
#include "core/text/unicode.h"

namespace pivra {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Most lines are plain ASCII; only fall back to the Unicode test when a
// non-ASCII byte is met before any visible ASCII character.
bool has_visible_character(std::string_view line) {
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return !is_blank(line);
    if (!is_ascii_white_space(c)) return true;
  }
  return false;
}

std::string trimmed_upper(std::string_view text) { return to_ascii_upper(trim_white_space(text)); }

// Cuts at semicolons up to the first colon; both are plain text inside double quotes, so
// TZID="a:b" stays one parameter. Everything after that colon is the value. A line without such a
// colon, as when a quote is left open, or without a name gives none.
std::optional<CalendarProperty> read_content_line(std::string_view line) {
  std::vector<std::string_view> segments;
  bool quoted = false;
  std::size_t segment_start = 0;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ';') {
      segments.push_back(line.substr(segment_start, i - segment_start));
      segment_start = i + 1;
    } else if (!quoted && c == ':') {
      segments.push_back(line.substr(segment_start, i - segment_start));
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  CalendarProperty property;
  property.name = trimmed_upper(segments.front());
  if (property.name.empty()) return std::nullopt;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (auto param = split_param(segments[i])) property.params.push_back(std::move(*param));
  }
  property.value = std::string(line.substr(colon + 1));
  return property;
}

void close_named(std::vector<CalendarComponent>& stack, std::string_view value) {
  const std::string name = trimmed_upper(value);
  // Searches from the innermost component outwards and also closes everything opened inside the
  // match. An END that matches nothing changes nothing.
  for (std::size_t k = stack.size(); k-- > 0;) {
    if (stack[k].name != name) continue;
    // The root must stay: end_component does not remove it, so the loop below would never end with
    // k at 0.
    if (k == 0) return;
    while (stack.size() > k) end_component(stack);
    return;
  }
}

// The components inside which an event never stands.
bool holds_no_event(std::string_view name) {
  return name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY" || name == "VTIMEZONE" ||
         name == "VALARM" || name == "STANDARD" || name == "DAYLIGHT";
}

// An event that begins while such components are open means their END lines
// were lost (misspelled or cut): close them, so that one broken line costs at
// most the component it is in rather than hiding every later event.
void close_components_left_open(std::vector<CalendarComponent>& stack) {
  // Starts above the root and closes from the outermost match. With VCALENDAR, VEVENT and VALARM
  // open, the last two are closed and the new event goes into VCALENDAR.
  for (std::size_t k = 1; k < stack.size(); ++k) {
    if (!holds_no_event(stack[k].name)) continue;
    while (stack.size() > k) end_component(stack);
    return;
  }
}

void apply_property(std::vector<CalendarComponent>& stack, CalendarProperty property) {
  if (property.name == "BEGIN") {
    std::string name = trimmed_upper(property.value);
    // Comes before the depth check, so that components left open do not use up the room for this
    // event.
    if (name == "VEVENT") close_components_left_open(stack);
    // Limits the depth of the tree, and with it the recursion of walk_components.
    if (stack.size() >= kMaxComponentStack) return;
    CalendarComponent component;
    component.name = std::move(name);
    stack.push_back(std::move(component));
  } else if (property.name == "END") {
    close_named(stack, property.value);
  } else {
    stack.back().properties.push_back(std::move(property));
  }
}

// Joins folded lines and hands each logical line to `consume` once.
class Unfolder {
  static constexpr std::size_t kKeptBufferBytes = 64 * 1024;

 public:
  explicit Unfolder(std::function<void(std::string_view)> consume) : consume_(std::move(consume)) {}

  // A line is complete only when the next one begins, so one line is held back and flush must be
  // called after the last. The held line is a view, so the caller's text must outlive it.
  void add(std::string_view line) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && has_pending_) {
      // Copying starts with the first continuation; a line that is not folded stays a view and
      // costs no copy.
      if (!owned_) {
        buffer_.assign(pending_);
        owned_ = true;
      }
      buffer_.append(line.substr(1));
      return;
    }
    // Returning before flush keeps the held line open, so a continuation after an empty line still
    // joins it.
    if (!has_visible_character(line)) return;
    flush();
    pending_ = line;
    owned_ = false;
    has_pending_ = true;
  }

  void flush() {
    if (!has_pending_) return;
    // The view given to the callback may point into buffer_, which is reused, so it must not be
    // kept after the call.
    consume_(owned_ ? std::string_view(buffer_) : pending_);
    has_pending_ = false;
    owned_ = false;
    // One huge folded line must not hold its room for the rest of the feed.
    if (buffer_.capacity() > kKeptBufferBytes) std::string().swap(buffer_);
  }

 private:
  std::function<void(std::string_view)> consume_;
  std::string_view pending_;
  std::string buffer_;
  bool owned_ = false;
  bool has_pending_ = false;
};

} // namespace

std::variant<CalendarComponent, CalendarReadError> read_calendar_text(std::string_view text) {
  if (text.find("BEGIN:VCALENDAR") == std::string_view::npos) {
    return CalendarReadError{std::string(kNotACalendarError)};
  }
  while (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());

  std::vector<CalendarComponent> stack(1);
  Unfolder unfolder([&stack](std::string_view logical) {
    if (auto property = read_content_line(logical)) apply_property(stack, std::move(*property));
  });
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    unfolder.add(line);
    if (last) break;
    start = end + 1;
  }
  unfolder.flush();
  while (stack.size() > 1) end_component(stack);
  return std::move(stack.front());
}

void end_component(std::vector<CalendarComponent>& stack) {
  if (stack.size() < 2) return;
  // The component is moved out before pop_back destroys its place; after that, back() is the
  // parent.
  CalendarComponent closed = std::move(stack.back());
  stack.pop_back();
  stack.back().children.push_back(std::move(closed));
}

namespace {
bool is_opaque_component(std::string_view name) {
  return name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY" || name == "VTIMEZONE" ||
         name == "VALARM";
}
} // namespace

// Visits matches in document order without looking inside them. Opaque components are not entered
// either, so a VEVENT inside a VTODO is not found, while one inside a VCALENDAR is.
void walk_components(const CalendarComponent& parent, std::string_view name, const ComponentVisitor& visit) {
  for (const CalendarComponent& child : parent.children) {
    if (child.name == name) {
      visit(child);
    } else if (!is_opaque_component(child.name)) {
      walk_components(child, name, visit);
    }
  }
}

// The first of several properties with the same name wins. Names are stored in upper case, so the
// name must be given that way. The pointer goes into the vector and lasts only while that is
// unchanged.
const CalendarProperty* find_property(const std::vector<CalendarProperty>& properties, std::string_view name) {
  for (const CalendarProperty& property : properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

std::optional<std::string_view> find_param(const std::vector<CalendarParam>& params, std::string_view name) {
  for (const CalendarParam& param : params) {
    if (param.name == name) return std::string_view(param.value);
  }
  return std::nullopt;
}

std::optional<CalendarParam> split_param(std::string_view segment) {
  // Splits at the first equals sign, so the value may contain more of them.
  const std::size_t eq = segment.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  CalendarParam param;
  param.name = trimmed_upper(segment.substr(0, eq));
  param.value = std::string(strip_quotes(trim_white_space(segment.substr(eq + 1))));
  return param;
}

std::string unescape_text(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == value.size()) {
      out.push_back(c);
      continue;
    }
    // Taking both bytes at once keeps an escaped backslash from starting another escape: two
    // backslashes and an n give one backslash and an n, not a line break.
    const char next = value[++i];
    out.push_back(next == 'n' || next == 'N' ? '\n' : next);
  }
  return out;
}

} // namespace pivra
