/*
 * Turns the compact writers' JSON into the indented form by copying it character by character and
 * adding blanks and line breaks between tokens. Nothing is parsed, so the input must be valid,
 * with balanced brackets. The list writer sets its outer brackets itself and lays out each
 * activity one level in.
 */
#include "cli/api/pretty_json.h"

#include "core/activity/activity_json.h"
#include "core/json/json_writer.h"

namespace pivra::cli {
namespace {

void new_line(std::string& out, std::size_t level) {
  out += '\n';
  out.append(level * 2, ' ');
}

} // namespace

// The first character gets no indentation, as the caller has already placed it: "[1]" at level 1
// puts 1 behind four blanks and "]" behind two.
void append_pretty_json(std::string& out, std::string_view compact, std::size_t level) {
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_string) {
      out += c;
      // After `\"` the string goes on; in `\\` the second backslash clears the flag, so a quote
      // after it ends the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        // Writes an empty pair at once and skips its closing bracket, leaving `level` unchanged.
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];
        } else {
          new_line(out, ++level);
        }
        break;
      case '}':
      case ']':
        new_line(out, --level);
        out += c;
        break;
      case ',':
        out += c;
        new_line(out, level);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
}

void write_activity_pretty(std::string& out, const Activity& activity, std::size_t level) {
  append_pretty_json(out, activity_to_json(activity), level);
}

std::string write_activity_json(const Activity& activity) {
  std::string out;
  write_activity_pretty(out, activity, 0);
  return out;
}

std::string write_activity_list_json(std::span<const Activity> activities) {
  // The code below would put the brackets on separate lines.
  if (activities.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < activities.size(); ++i) {
    if (i > 0) out += ',';
    new_line(out, 1);
    write_activity_pretty(out, activities[i], 1);
  }
  new_line(out, 0);
  out += ']';
  return out;
}

std::string write_usage_json(std::span<const DayUsage> days) {
  std::string out;
  append_pretty_json(out, day_usage_list_to_json(days), 0);
  return out;
}

} // namespace pivra::cli
