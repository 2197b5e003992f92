/*
 * Builds the activity cards for a memo in its recording, saved and failed forms. The builders
 * share memo_card, which puts kMemoCardId on each, so the forms stand for one activity rather than
 * three. They keep no state and show nothing themselves: the caller passes the returned input on
 * to the activity store.
 */
#include "app/memos/memo_cards.h"

#include <fmt/format.h>

#include "core/activity/status_card.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t kFailureShown = 150;

ActivityInput memo_card(std::string title, std::string subtitle, std::string_view icon, ActivityState state) {
  return status_card(kMemoCardId, icon, std::move(title), std::move(subtitle), state);
}

} // namespace

ActivityInput memo_recording_card(std::uint64_t started_at, std::uint64_t max_ms) {
  // Whole minutes: 600000 ms gives 10, and a part of a minute is dropped.
  ActivityInput card = memo_card("Recording a memo",
                                 fmt::format("Tap Memo or Stop to save \xC2\xB7 up to {} min", max_ms / 60000),
                                 "builtin:mic", ActivityState::error);
  card.started_at = started_at;
  card.actions = std::vector<Action>{make_action(kMemoStopAction, "Stop", false)};
  return card;
}

ActivityInput memo_saved_card(std::uint64_t duration_ms, bool on_shelf, bool stopped_at_limit) {
  // 61500 ms gives 61 whole seconds, shown as 1:01.
  const std::uint64_t seconds = duration_ms / 1000;
  std::string subtitle = on_shelf ? "On the shelf" : "In Pivra's memos folder";
  if (stopped_at_limit) subtitle += " \xC2\xB7 stopped at the time limit";
  ActivityInput card = memo_card(fmt::format("Memo saved \xC2\xB7 {}:{:02}", seconds / 60, seconds % 60),
                                 std::move(subtitle), "builtin:mic", ActivityState::success);
  card.actions = std::vector<Action>{make_action(kMemoRevealAction, "Show in folder", true)};
  card.ttl = 8;
  return card;
}

ActivityInput memo_failed_card(std::string_view message) {
  const std::string_view shown = cut_to_code_points(message, kFailureShown);
  // The empty check is made on the cut text, so the card always has a subtitle.
  ActivityInput card = memo_card("Couldn't record a memo", shown.empty() ? "Something went wrong" : std::string(shown),
                                 "builtin:mic-off", ActivityState::warning);
  card.ttl = 10;
  return card;
}

} // namespace pivra
