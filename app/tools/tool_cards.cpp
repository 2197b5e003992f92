/*
 * Builds the timer and stopwatch cards and puts them in the store. The builders start from
 * tool_card and add times and buttons; they take the time as an argument and touch no store, which
 * is left to upsert_tool_card.
 */
#include "app/tools/tool_cards.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace pivra {
namespace {

constexpr std::string_view kTimerIcon = "builtin:timer";
constexpr double kStoppedStopwatchTtl = 120;

ActivityInput tool_card(std::string_view id, std::string title, ActivityTemplate shape, ActivityState state) {
  ActivityInput card;
  // The id is fixed for each tool, so a second start, or the stopped card, updates the card
  // already there.
  card.id = std::string(id);
  card.source = std::string(id);
  card.title = std::move(title);
  card.icon = std::string(kTimerIcon);
  card.template_ = shape;
  card.state = state;
  card.priority = ActivityPriority::high;
  return card;
}

} // namespace

std::uint32_t timer_minutes(std::uint32_t asked) { return std::clamp<std::uint32_t>(asked, 1, kMaxTimerMinutes); }

std::string timer_title(std::uint32_t minutes) {
  // 120 gives "2 h timer" and 90 gives "90 min timer". 0 would give "0 h timer", so timer_minutes
  // has to run first.
  if (minutes % 60 == 0) return fmt::format("{} h timer", minutes / 60);
  return fmt::format("{} min timer", minutes);
}

std::string stopwatch_elapsed_text(std::uint64_t started_at, std::uint64_t now) {
  // Unsigned subtraction would wrap to a huge time if `now` were earlier.
  const std::uint64_t elapsed = now > started_at ? now - started_at : 0;
  const std::uint64_t seconds = elapsed / 1000;
  // 75'390 ms gives "1:15.3": the tenth is cut, not rounded.
  if (elapsed < 3'600'000) return fmt::format("{}:{:02}.{}", seconds / 60, seconds % 60, elapsed / 100 % 10);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

ActivityInput timer_card(std::uint32_t minutes, std::uint64_t now) {
  ActivityInput card = tool_card(kTimerCardId, timer_title(minutes), ActivityTemplate::countdown, ActivityState::active);
  // Widened before multiplying, as a 32-bit product would wrap above 71'582 minutes.
  card.ends_at = now + std::uint64_t{minutes} * 60'000;
  // handle_tool_press has a branch for the button made with false here, none for "cancel".
  card.actions = std::vector<Action>{make_action(kTimerAddAction, "+1 min", false),
                                     make_action("cancel", "Cancel", true)};
  return card;
}

ActivityInput stopwatch_card(std::uint64_t now) {
  ActivityInput card = tool_card(kStopwatchCardId, "Stopwatch", ActivityTemplate::status, ActivityState::active);
  card.started_at = now;
  card.actions = std::vector<Action>{make_action(kStopwatchStopAction, "Stop", false)};
  return card;
}

ActivityInput stopped_stopwatch_card(std::uint64_t started_at, std::uint64_t now) {
  ActivityInput card = tool_card(kStopwatchCardId, fmt::format("Stopwatch · {}", stopwatch_elapsed_text(started_at, now)),
                                 ActivityTemplate::status, ActivityState::success);
  card.subtitle = "Stopped";
  card.actions = std::vector<Action>{make_action("done", "Done", true)};
  card.ttl = kStoppedStopwatchTtl;
  return card;
}

void upsert_tool_card(ActivityStore& store, const ActivityInput& card) {
  auto stored = store.upsert(card, false);
  if (!stored) std::fputs(fmt::format("{}\n", fmt::format(fmt::runtime(kToolCardRejectedLine), stored.error().text())).c_str(), stderr);
}

} // namespace pivra
