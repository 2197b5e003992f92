/*
 * Judges by its title whether an entry is a focus block and turns such a block into a session at
 * the focus coach. Titles are normalized once, so that phrases and meeting words can share one
 * whole-word comparison. Starting runs from settings and times through a claim on the block to the
 * running session and today's records. The claim comes before those last two checks on purpose: a
 * block they turn away counts as handled and is not tried on the next pass.
 */
#include "app/providers/meetings/calendar_focus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "core/text/unicode.h"
#include "core/text/words.h"

namespace pivra {
namespace {

// Compared with normalized titles, so entries must be lower case with single spaces.
constexpr std::array<std::u32string_view, 3> kFocusPhrases = {U"focus", U"deep work", U"do not disturb"};
// Whole words are matched, so "group" does not cover "groups" and a plural needs its own entry;
// "focus grouping" stays a focus block.
constexpr std::array<std::u32string_view, 9> kMeetingWords = {U"group",      U"groups",     U"review",
                                                               U"meeting",    U"sync",       U"call",
                                                               U"session with", U"discussion", U"interview"};
constexpr std::int64_t kFocusStartWindowMs = 600000;

std::u32string normalized_title(std::string_view title) {
  std::string joined;
  for (std::string_view word : split_at_white_space(title)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  const std::string lower = to_lower(joined);
  std::optional<std::u32string> decoded = decode_utf8(lower);
  // Bytes that are not valid UTF-8 are replaced before a second try, so a damaged title can still
  // match.
  return decoded ? *decoded : decode_utf8(sanitize_utf8(lower)).value_or(std::u32string());
}

// `text` begins with `word` and the word ends there.
bool begins_with_word(std::u32string_view text, std::u32string_view word) {
  if (!text.starts_with(word)) return false;
  // "focus: writing" passes because a colon follows the word; "focused" and "focus2" do not.
  return text.size() == word.size() || !is_alphanumeric(text[word.size()]);
}

} // namespace

bool classify_event_title(const Occurrence& occurrence) {
  if (occurrence.link) return false;
  const std::u32string title = normalized_title(occurrence.title);
  for (std::u32string_view phrase : kFocusPhrases) {
    if (!begins_with_word(title, phrase)) continue;
    // Punctuation and spaces after the phrase are skipped: "focus - review" leaves "review", which
    // makes it a meeting.
    std::u32string_view rest = std::u32string_view(title).substr(phrase.size());
    while (!rest.empty() && !is_alphanumeric(rest.front())) rest.remove_prefix(1);
    const bool meeting = std::any_of(kMeetingWords.begin(), kMeetingWords.end(),
                                     [rest](std::u32string_view word) { return begins_with_word(rest, word); });
    if (!meeting) return true;
  }
  return false;
}

void start_focus_from_calendar(FocusCoach& coach, const Occurrence& occurrence) {
  // Read once, so that the window, the time left and the claim agree on the same instant.
  const std::uint64_t now_unsigned = coach.now();
  const auto now = static_cast<std::int64_t>(now_unsigned);
  const Settings settings = snapshot_settings(coach.settings());
  if (!settings.focus.from_calendar || !classify_event_title(occurrence) || occurrence.all_day) return;
  // The window excludes its end: exactly 600000 ms after the start is too late. Negative starts
  // are refused because the start is cast to unsigned below.
  if (occurrence.start < 0 || occurrence.start > now || now >= occurrence.start + kFocusStartWindowMs) return;

  std::uint32_t minutes = 0;
  if (occurrence.end > occurrence.start) {
    if (now >= occurrence.end) return;
    // Rounds up to whole minutes: 4979999 ms left gives 83. As the block has not ended, the result
    // is at least 1.
    const std::int64_t left = (occurrence.end - now + 59999) / 60000;
    minutes = static_cast<std::uint32_t>(std::min<std::int64_t>(left, kMaxSessionMinutes));
  } else {
    minutes = std::clamp<std::uint32_t>(settings.focus.focus_minutes, 1, kMaxSessionMinutes);
  }

  const auto start = static_cast<std::uint64_t>(occurrence.start);
  if (!coach.claim_calendar_focus_start(occurrence.key, start, now_unsigned)) return;
  {
    LockedFocusSession session = coach.lock_focus_session();
    // A running break does not hold the block back.
    if (session.slot() && session.slot()->kind == SessionKind::focus) return;
  }
  const DayUsage today = coach.history().read_today_usage();
  if (std::any_of(today.sessions.begin(), today.sessions.end(),
                  [start](const FocusRecord& record) { return record.started_at >= start; })) {
    return;
  }
  Result<FocusStatus> started =
      coach.start_focus_session(FocusStartRequest{.minutes = minutes, .label = occurrence.title, .kind = SessionKind::focus});
  // The claim is not given back here after a failure.
  if (!started) fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kCalendarFocusFailed), started.error().message));
}

} // namespace pivra
