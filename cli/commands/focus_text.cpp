/*
 * Reads the words of the focus command into a stop, show or start request, and words the texts
 * that the focus and usage commands print. Reading goes from keywords to a leading duration to a
 * plain label, and the first form that fits decides. The rendering functions take the current time
 * as an argument and return their text without printing it. Lengths are in milliseconds, except
 * for the whole minutes of a start request.
 */
#include "cli/commands/focus_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "cli/args/value_parsers.h"
#include "core/duration/duration.h"
#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

constexpr std::string_view kBarCell = "\xE2\x96\x88";  // U+2588
constexpr std::size_t kAppsShown = 8;
constexpr std::size_t kNameWidthLimit = 32;

// Full lower-casing of these keywords differs from the ASCII one only by the
// Kelvin sign (U+212A), which lower-cases to "k".
std::string keyword_lower(std::string_view word) {
  std::string text(word);
  // The search can go on from the same place, because the "k" just put there cannot match again.
  for (std::size_t at = text.find("\xE2\x84\xAA"); at != std::string::npos; at = text.find("\xE2\x84\xAA", at)) {
    text.replace(at, 3, "k");
  }
  return ascii_lower(text);
}

std::string joined(std::span<const std::string> words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) text += ' ';
    text += words[i];
  }
  return text;
}

std::uint64_t focused(const DayUsage& day) {
  std::uint64_t sum = 0;
  for (const FocusRecord& record : day.sessions) {
    // A record that ends before it starts adds nothing; the unsigned subtraction would wrap to a
    // huge value.
    if (record.ended_at > record.started_at) sum += record.ended_at - record.started_at;
  }
  return sum;
}

std::uint32_t session_count(const DayUsage& day) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(day.sessions.size(), UINT32_MAX));
}

// The name cut to `width` characters and padded with spaces to them.
std::string padded(std::string_view name, std::size_t width) {
  const std::string_view cut = cut_to_code_points(name, width);
  // The cut name has at most `width` characters, so the subtraction cannot go below zero.
  // Characters are counted, not bytes, to keep the columns aligned.
  return std::string(cut) + std::string(width - count_code_points(cut), ' ');
}

void trim_end(std::string& text) {
  while (!text.empty() && std::string_view(" \t\n\r\v\f").find(text.back()) != std::string_view::npos) text.pop_back();
}

} // namespace

std::string plural(std::uint32_t count, std::string_view noun) {
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

Result<std::uint32_t> focus_minutes(std::string_view text) {
  Result<std::uint64_t> ms = parse_positive_duration_arg(text);
  if (!ms) return ms.take_error();
  // Rounds up to whole minutes: 90000 ms gives 1 with a remainder, so 2, while 120000 ms gives
  // exactly 2. Any length above zero thus becomes at least 1.
  const std::uint64_t minutes = *ms / 60'000 + (*ms % 60'000 != 0 ? 1 : 0);
  // Tested before the cast, which would otherwise drop the high bits and give a wrong short
  // length.
  if (minutes > std::numeric_limits<std::uint32_t>::max()) return Error{fmt::format("'{}' is too long", text)};
  return static_cast<std::uint32_t>(minutes);
}

namespace {

// A first word that starts like a number is a duration, signed ones too:
// "-5m" is refused as a duration rather than taken for a label.
bool reads_as_duration(std::string_view word) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // Takes off at most one sign and then one point, so "-5m", ".5h" and "+.5" all count as
  // durations, while a lone "-" leaves nothing and is a label.
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
  if (!word.empty() && word[0] == '.') word.remove_prefix(1);
  return !word.empty() && is_digit(word[0]);
}

} // namespace

Result<FocusWords> read_focus_words(std::span<const std::string> words) {
  FocusStartRequest start;
  start.kind = SessionKind::focus;
  // Without words a focus session is requested with neither minutes nor label set.
  if (words.empty()) return FocusWords{start};
  const std::string keyword = keyword_lower(words[0]);
  // These keywords count only when alone: "stop now" falls through to the end and becomes the
  // label of a new session. "break" below differs, as it claims the words after it too.
  if (words.size() == 1 && (keyword == "stop" || keyword == "end")) return FocusWords{FocusStop{}};
  if (words.size() == 1 && keyword == "status") return FocusWords{FocusShow{}};
  if (keyword == "break") {
    start.kind = SessionKind::break_;
    if (words.size() == 1) return FocusWords{start};
    // The duration is read before the words are counted, so "break soon extra" reports "soon" and
    // not the surplus word.
    Result<std::uint32_t> minutes = focus_minutes(words[1]);
    if (!minutes) return minutes.take_error();
    if (words.size() > 2) return Error{std::string(kFocusUsageError)};
    start.minutes = *minutes;
    return FocusWords{start};
  }
  if (reads_as_duration(words[0])) {
    Result<std::uint32_t> minutes = focus_minutes(words[0]);
    if (!minutes) return minutes.take_error();
    start.minutes = *minutes;
    if (words.size() > 1) start.label = joined(words.subspan(1));
    return FocusWords{start};
  }
  start.label = joined(words);
  return FocusWords{start};
}

std::string render_focus_status(const FocusStatus& status, std::uint64_t now_ms) {
  const std::string today = fmt::format("Today: {} focused in {}.", format_hours_minutes(status.focused_today_ms),
                                        plural(status.sessions_today, "session"));
  if (!status.session) return fmt::format("No focus session running. {}", today);
  const FocusSession& session = *status.session;
  // A session whose end has passed shows no time left instead of a wrapped unsigned difference.
  const std::string left = format_duration(session.ends_at > now_ms ? session.ends_at - now_ms : 0);
  const bool on_break = session.kind == SessionKind::break_;
  const std::string head = on_break ? std::string("On a break") : fmt::format("Focusing on {}", session.label);
  const std::string tail = on_break ? std::string() : fmt::format(" \xC2\xB7 {}", plural(session.distractions, "distraction"));
  return fmt::format("{} \xC2\xB7 {} left{}\n{}", head, left, tail, today);
}

std::string render_focus_stopped(const std::optional<FocusSession>& stopped, const FocusStatus& after,
                                 std::uint64_t now_ms) {
  // With nothing running before, or a session still running afterwards, there is no stop to
  // report, so the plain status is given.
  if (!stopped || after.session) return render_focus_status(after, now_ms);
  const std::string today = fmt::format("Today: {} focused in {}.", format_hours_minutes(after.focused_today_ms),
                                        plural(after.sessions_today, "session"));
  const std::string ran = format_duration(now_ms > stopped->started_at ? now_ms - stopped->started_at : 0);
  if (stopped->kind == SessionKind::break_) return fmt::format("Ended the break after {}. {}", ran, today);
  return fmt::format("Stopped focusing on {} after {}. {}", stopped->label, ran, today);
}

std::string usage_bar(std::uint64_t value, std::uint64_t largest, std::uint64_t width) {
  if (largest == 0) return {};
  // Dividing first, in floating point, avoids the overflow that width times value could cause in
  // integers.
  const double share = static_cast<double>(width) * (static_cast<double>(value) / static_cast<double>(largest));
  const double rounded = std::round(share);  // halves away from zero
  // At least one cell is drawn, so small values stay visible: 1 of 1000 at width 24 is 0.024,
  // which rounds to 0 and becomes 1. 50 of 100 at width 20 gives 10.
  std::uint64_t cells = rounded < 1 ? 1 : rounded >= static_cast<double>(width) ? width : static_cast<std::uint64_t>(rounded);
  // Matters for a width of 0, where the minimum of one cell above would be too many.
  cells = std::min(cells, width);
  std::string bar;
  bar.reserve(cells * kBarCell.size());
  for (std::uint64_t i = 0; i < cells; ++i) bar += kBarCell;
  return bar;
}

std::string render_usage_report(std::span<const DayUsage> days) {
  if (days.empty()) return "No history yet.";
  std::string text;
  if (days.size() == 1) {
    const DayUsage& day = days[0];
    text += fmt::format("Today ({}): {} on screen, {} focused ({})\n", day.date, format_hours_minutes(total_ms(day.apps)),
                        format_hours_minutes(focused(day)), plural(session_count(day), "session"));
  } else {
    // One largest total for all days puts their bars on the same scale.
    std::uint64_t largest = 0;
    for (const DayUsage& day : days) largest = std::max(largest, total_ms(day.apps));
    for (const DayUsage& day : days) {
      const std::uint64_t total = total_ms(day.apps);
      text += fmt::format("{}  {:>7} on screen  {:>7} focused  {}\n", day.date, format_hours_minutes(total),
                          format_hours_minutes(focused(day)), usage_bar(total, largest, 24));
    }
    text += '\n';
  }

  std::map<std::string, std::uint64_t> sums;
  for (const DayUsage& day : days) {
    for (const auto& [name, ms] : day.apps) {
      if (name.empty() || ms == 0) continue;
      std::uint64_t& sum = sums[name];
      // Sticks at the largest value instead of wrapping, which would move a heavily used app to
      // the bottom of the list.
      sum = sum > UINT64_MAX - ms ? UINT64_MAX : sum + ms;
    }
  }
  std::vector<std::pair<std::string, std::uint64_t>> apps(sums.begin(), sums.end());
  // The map delivers the names in order and a stable sort keeps it, so apps with equal times are
  // listed by name and the output does not vary.
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (apps.size() > kAppsShown) apps.resize(kAppsShown);

  if (apps.empty()) {
    text += "No screen time recorded yet.";
  } else {
    std::size_t width = 0;
    // Measured after the list is cut, so a long name that is not shown does not widen the column.
    for (const auto& [name, ms] : apps) width = std::max(width, count_code_points(name));
    width = std::min(width, kNameWidthLimit);
    for (const auto& [name, ms] : apps) {
      // After the sort the first app has the largest time, so its bar fills all 20 cells and the
      // others are relative to it.
      text += fmt::format("  {}  {:>7}  {}\n", padded(name, width), format_hours_minutes(ms), usage_bar(ms, apps[0].second, 20));
    }
  }
  // Both forms of the report end their rows with a line break; the last one is taken off here.
  trim_end(text);
  return text;
}

} // namespace pivra::cli
