/*
 * Turns LRC text into timed lines in one pass over the text, followed by a shift and a sort. Each
 * line gives up its leading time tags, and its words are stored once for each of them, with inline
 * word timings removed. An offset found on the way is only remembered, since it also applies to
 * lines already read. The same time tag parser serves line tags and word timings, so both accept
 * the same forms.
 */
#include "core/lyrics/lrc.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/lyrics/lyrics_text.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True for empty text as well, so callers test for emptiness first.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only and does not check for overflow. The callers keep it in range by passing at
// most four digits.
std::uint64_t digits_value(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// The distance between the two data pointers is the number of blank bytes in front, which works
// because the trimmed view points into the same text.
std::string_view trim_start_white_space(std::string_view s) {
  std::string_view trimmed = trim_white_space(s);
  if (trimmed.empty()) return trimmed;
  return s.substr(static_cast<std::size_t>(trimmed.data() - s.data()));
}

// "[offset:+500]" read as a signed number after one leading '+'; a value that
// does not read gives none.
std::optional<std::int64_t> offset_tag(std::string_view inside) {
  std::size_t colon = inside.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  if (ascii_lower(trim_white_space(inside.substr(0, colon))) != "offset") return std::nullopt;
  std::string_view value = trim_white_space(inside.substr(colon + 1));
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  // from_chars reads a minus but no plus, so plus signs are removed by hand. "++500" gives 500 and
  // "+-5" gives -5, but "++-5" is refused because a digit must follow the second plus.
  if (!value.empty() && value.front() == '+') {  // a sign may still follow once
    value.remove_prefix(1);
    if (value.empty() || value.front() < '0' || value.front() > '9') return std::nullopt;
  }
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The end check refuses a number with anything behind it, such as "5x". A value past 64 bits is
  // caught by the error code.
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

// Word timings "<00:10.50>" become spaces; a '<' that opens no time tag stays.
std::string drop_word_timings(std::string_view words) {
  std::string out;
  std::size_t p = 0;
  while (p < words.size()) {
    std::size_t open = words.find('<', p);
    if (open == std::string_view::npos) break;
    std::size_t close = words.find('>', open + 1);
    if (close != std::string_view::npos && lrc_time_tag(words.substr(open + 1, close - open - 1))) {
      out.append(words.substr(p, open - p));
      // The space keeps words apart when only a timing stood between them; collapse_spaces later
      // merges it with its neighbours.
      out.push_back(' ');
      p = close + 1;
    } else {
      out.append(words.substr(p, open + 1 - p));
      // Only the '<' itself is passed, so a later tag is still found: in "<b <00:10.50>" the first
      // '<' stays and the second opens a timing.
      p = open + 1;
    }
  }
  out.append(words.substr(std::min(p, words.size())));
  return collapse_spaces(out);
}

// A positive offset makes a line earlier: 200 ms with offset 500 would be -300 and becomes 0. The
// 128-bit step is needed because the difference can leave the range of either 64-bit type.
std::uint64_t shift(std::uint64_t time, std::int64_t offset) {
  __int128 at = static_cast<__int128>(time) - offset;
  if (at < 0) return 0;
  if (at > static_cast<__int128>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(at);
}

} // namespace

std::optional<std::uint64_t> lrc_time_tag(std::string_view tag) {
  tag = trim_white_space(tag);
  std::size_t colon = tag.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view minutes = tag.substr(0, colon);
  std::string_view rest = tag.substr(colon + 1);
  std::size_t split = rest.find_first_of(".:");
  std::string_view seconds = rest.substr(0, split);
  // Optional, to tell "01:02", which has no fraction and is accepted, from "01:02.", whose
  // fraction is empty and is refused.
  std::optional<std::string_view> fraction;
  if (split != std::string_view::npos) fraction = rest.substr(split + 1);

  if (minutes.empty() || minutes.size() > 4 || !all_digits(minutes)) return std::nullopt;
  if (seconds.empty() || seconds.size() > 2 || !all_digits(seconds) || digits_value(seconds) >= 60) {
    return std::nullopt;
  }
  std::uint64_t fraction_ms = 0;
  if (fraction) {
    if (fraction->empty() || !all_digits(*fraction)) return std::nullopt;
    // One digit counts as tenths, two as hundredths and three as thousandths, so "5" and "50" both
    // give 500 and "505" gives 505. Later digits must still be digits but add nothing.
    std::string_view counted = fraction->substr(0, 3);
    fraction_ms = digits_value(counted) * (counted.size() == 1 ? 100 : counted.size() == 2 ? 10 : 1);
  }
  return digits_value(minutes) * 60000 + digits_value(seconds) * 1000 + fraction_ms;
}

std::vector<Line> lrc_lines(std::string_view text) {
  std::vector<Line> lines;
  std::int64_t offset = 0;
  std::size_t held_bytes = 0;
  std::size_t start = 0;
  // The comparison includes text.size() so that a last line without a newline is read; after it,
  // start is one past the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
    line = trim_white_space(line);

    std::vector<std::uint64_t> times;
    std::string_view rest = line;
    bool dropped = false;
    while (!rest.empty() && rest.front() == '[') {
      std::size_t close = rest.find(']');
      if (close == std::string_view::npos) break;
      std::string_view inside = rest.substr(1, close - 1);
      if (std::optional<std::uint64_t> time = lrc_time_tag(inside)) {
        times.push_back(*time);
        rest = trim_start_white_space(rest.substr(close + 1));
        continue;
      }
      // Before the first time tag, any other bracket drops the whole line, and an unreadable
      // offset leaves the earlier one in force. After a time tag, the bracket belongs to the
      // words.
      if (times.empty()) {
        if (std::optional<std::int64_t> value = offset_tag(inside)) offset = *value;
        dropped = true;
      }
      break;
    }
    if (dropped || times.empty()) continue;

    std::string words = drop_word_timings(rest);
    for (std::uint64_t time : times) {
      // Tested before the words are copied, so the total never passes the limit. With 4096 bytes
      // of words a line costs 4144, and 16194 of them fit.
      if (held_bytes + words.size() + kLrcLineCost > kMaxLrcBytes) break;
      held_bytes += words.size() + kLrcLineCost;
      lines.push_back(Line{time, words});
    }
  }
  for (Line& line : lines) line.at_ms = shift(line.at_ms, offset);
  // Sorting follows the shift, so lines that were all clamped to 0 count as equal and keep their
  // reading order.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at_ms < b.at_ms; });
  return lines;
}

} // namespace pivra
