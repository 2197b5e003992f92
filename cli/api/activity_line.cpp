/*
 * Builds the line from left to right in one string: three padded columns, the title, then a tail
 * where a progress wins over a subtitle.
 */
#include "cli/api/activity_line.h"

#include <cmath>

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

void append_padded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  // Counted in code points, so the two bytes of an accented letter fill one column.
  const std::size_t length = count_code_points(text);
  if (length < width) out.append(width - length, ' ');
}

// Whole percent, an exact half going to the even neighbour.
std::string whole_percent(double progress) {
  const double percent = std::nearbyint(progress * 100.0);
  // A tiny negative progress such as -0.001 rounds to negative zero, which would print as "-0".
  return fmt::format("{:.0f}", percent == 0.0 ? 0.0 : percent);
}

} // namespace

std::string format_activity_line(const Activity& activity) {
  std::string line;
  append_padded(line, activity.id, 24);
  line += ' ';
  append_padded(line, name_of(activity.template_), 9);
  line += ' ';
  append_padded(line, name_of(activity.state), 8);
  line += ' ';
  line += activity.title;
  if (activity.progress) {
    line += ' ';
    line += whole_percent(*activity.progress);
    line += '%';
  } else if (activity.subtitle) {
    line += " - ";
    line += *activity.subtitle;
  }
  return line;
}

} // namespace pivra::cli
