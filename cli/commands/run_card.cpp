/*
 * Builds the title, id, first card and closing patch for a command being run, without any I/O of
 * its own. run_card describes the command while it runs; run_outcome later turns the child's end
 * into the patch and the exit code.
 */
#include "cli/commands/run_card.h"

#include <fmt/format.h>

#include "core/duration/duration.h"
#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

constexpr std::size_t kTitleChars = 60;

RunOutcome final_change(std::string subtitle, ActivityState state, ActivityPriority priority, double ttl,
                        std::uint32_t exit_code) {
  RunOutcome outcome;
  outcome.patch.subtitle = std::optional<std::string>(std::move(subtitle));
  outcome.patch.state = state;
  outcome.patch.priority = priority;
  outcome.patch.ttl = std::optional<double>(ttl);
  outcome.patch.started_at = std::optional<std::uint64_t>();
  outcome.exit_code = exit_code;
  return outcome;
}

} // namespace

std::string run_command_line(const std::vector<std::string>& words) {
  std::string line;
  // Words are joined without quoting, so the line is for display: {"a b"} and {"a", "b"} read the
  // same.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    line += words[i];
  }
  return line;
}

std::string run_title(const std::optional<std::string>& title, std::string_view command_line) {
  if (title) return *title;
  // Counted in code points so that no multi-byte character is split: 60 stay whole, 61 are cut to
  // 60 plus the ellipsis.
  if (count_code_points(command_line) <= kTitleChars) return std::string(command_line);
  return std::string(cut_to_code_points(command_line, kTitleChars)) + "\u2026";
}

std::string run_card_id(long pid, std::uint64_t ms) { return fmt::format("run-{}-{}", pid, ms); }

ActivityInput run_card(std::string id, std::string title, std::uint64_t started_at) {
  ActivityInput card;
  card.id = std::move(id);
  card.source = "terminal";
  card.title = std::move(title);
  card.subtitle = "Running\u2026";
  card.icon = "builtin:terminal";
  card.template_ = ActivityTemplate::status;
  card.started_at = started_at;
  return card;
}

RunOutcome run_outcome(const ChildEnd& end, std::uint64_t elapsed_ms) {
  const std::string took = format_duration(elapsed_ms);
  if (!end) {
    // 127 is what shells return for a command that cannot be found.
    return final_change("Could not start: " + end.error(), ActivityState::error, ActivityPriority::high, 30, 127);
  }
  const std::int32_t code = *end;
  if (code == 0) {
    return final_change("Finished in " + took, ActivityState::success, ActivityPriority::normal, 10, 0);
  }
  // Codes outside 1 to 255 become 1: an exit status of 256 would keep only its low byte, 0, and
  // look like success. The subtitle still shows the real code.
  const std::uint32_t exit_code = code >= 1 && code <= 255 ? static_cast<std::uint32_t>(code) : 1;
  return final_change(fmt::format("Failed with exit code {} after {}", code, took), ActivityState::error,
                      ActivityPriority::high, 30, exit_code);
}

} // namespace pivra::cli
