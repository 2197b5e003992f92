/*
 * Builds the tracker's cards as plain values from the arguments alone and returns them to the
 * caller. Each builder starts from tracker_card, which sets id, source and title, then fills in
 * wording, urgency, lifetime and, where there is something to choose, buttons. The two session
 * cards share one id, while the phone summary and the nudge go by separate constants. Program and
 * app names are cut to a limit before they enter the text.
 */
#include "app/focus/tracker_cards.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "app/focus/focus_card.h"
#include "core/duration/duration.h"
#include "core/focus/session_rules.h"
#include "core/text/clip_line.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kDot = " \xC2\xB7 ";  // " · "
// The store refuses longer titles; names from programs can be anything.
constexpr std::size_t kTitleLimit = 120;
constexpr std::size_t kPhoneAppNameLimit = 40;
constexpr std::size_t kPhoneAppsShown = 3;

ActivityInput tracker_card(std::string_view id, std::string title) {
  ActivityInput card;
  card.id = std::string(id);
  card.source = std::string(kFocusSource);
  card.title = std::move(title);
  return card;
}

// Adds up in 64 bits, since the 32-bit counts of several apps could together pass what one of them
// can hold.
std::uint64_t count_sum(const std::map<std::string, std::uint32_t>& counts) {
  std::uint64_t sum = 0;
  for (const auto& [name, count] : counts) sum += count;
  return sum;
}

} // namespace

ActivityInput break_over_card(std::uint32_t focus_minutes) {
  ActivityInput card = tracker_card(kFocusCardId, "Break's over");
  card.subtitle = fmt::format("Ready for another {} minutes?", focus_minutes);
  card.icon = "builtin:focus";
  card.template_ = ActivityTemplate::alert;
  card.state = ActivityState::info;
  card.priority = ActivityPriority::high;
  card.ttl = 60;
  card.actions = std::vector<Action>{make_action("again", "Start focus", false), make_action("dismiss", "Not now", true)};
  return card;
}

ActivityInput session_complete_card(const FocusRecord& record, std::uint64_t focused_today_ms,
                                    std::uint32_t break_minutes) {
  ActivityInput card = tracker_card(kFocusCardId, "Focus session complete");
  // The separator belongs to the label, so a session labelled just "Focus" starts directly with
  // its duration instead of a stray dot.
  const std::string label = record.label == "Focus" ? std::string() : fmt::format("{}{}", record.label, kDot);
  // Zero when the end isn't after the start, as when the clock was set back; the unsigned
  // subtraction would otherwise wrap to a huge duration.
  const std::uint64_t kept = record.ended_at > record.started_at ? record.ended_at - record.started_at : 0;
  card.subtitle = fmt::format("{}{}{}{}{}{} today", label, format_hours_minutes(kept), kDot,
                              distraction_count_text(record.distractions), kDot, format_hours_minutes(focused_today_ms));
  card.icon = "builtin:check";
  card.template_ = ActivityTemplate::alert;
  card.state = ActivityState::success;
  card.priority = ActivityPriority::high;
  card.ttl = 90;
  card.actions = std::vector<Action>{make_action_owned("break", fmt::format("{} min break", break_minutes)),
                                     make_action("again", "Focus again", false)};
  return card;
}

// For Chat 5, Mail 2, Maps 2 and News 1 the title counts 10 and the subtitle reads "Chat 5 · Mail
// 2 · Maps 2 · 1 other app".
std::optional<ActivityInput> phone_summary_card(const std::map<std::string, std::uint32_t>& per_app) {
  const std::uint64_t sum = count_sum(per_app);
  // Tests the sum, not the map's size, so a map whose counts are all zero gives no card either.
  if (sum == 0) return std::nullopt;
  std::vector<std::pair<std::string, std::uint32_t>> apps(per_app.begin(), per_app.end());
  // Busiest first; the map's byte order breaks ties.
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string items;
  for (std::size_t i = 0; i < apps.size() && i < kPhoneAppsShown; ++i) {
    if (i > 0) items += kDot;
    items += fmt::format("{} {}", truncate_with_ellipsis(apps[i].first, kPhoneAppNameLimit), apps[i].second);
  }
  if (apps.size() > kPhoneAppsShown) {
    const std::size_t others = apps.size() - kPhoneAppsShown;
    items += fmt::format("{}{} other app{}", kDot, others, others == 1 ? "" : "s");
  }
  ActivityInput card =
      tracker_card(kPhoneSummaryCardId, fmt::format("{} phone notification{} while you focused", sum, sum == 1 ? "" : "s"));
  card.subtitle = std::move(items);
  card.icon = "builtin:phone";
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::info;
  card.priority = ActivityPriority::normal;
  card.ttl = 120;
  return card;
}

ActivityInput nudge_card(std::string_view name, std::uint64_t focus_left_ms, NudgeForm form) {
  const bool warn = form == NudgeForm::warn;
  constexpr std::string_view kWarnSuffix = " can wait";
  constexpr std::string_view kMinimisedPrefix = "Minimised ";
  // The fixed words are taken off the limit first, so only the name is cut and the wording
  // survives: " can wait" is 9 long and leaves 111, "Minimised " is 10 and leaves 110.
  const std::size_t room = kTitleLimit - (warn ? kWarnSuffix.size() : kMinimisedPrefix.size());
  const std::string shown = truncate_with_ellipsis(name, room);
  ActivityInput card =
      tracker_card(kNudgeCardId, warn ? fmt::format("{}{}", shown, kWarnSuffix) : fmt::format("{}{}", kMinimisedPrefix, shown));
  card.subtitle = fmt::format("{} of focus left", format_hours_minutes(focus_left_ms));
  card.icon = "builtin:focus";
  card.template_ = ActivityTemplate::alert;
  card.state = ActivityState::warning;
  card.priority = ActivityPriority::high;
  card.ttl = 150;
  if (warn) {
    card.actions = std::vector<Action>{make_action("back", "Back to work", false), make_action("allow", "Allow 5 min", false)};
  } else {
    card.actions = std::vector<Action>{make_action("allow", "Allow 5 min", false)};
  }
  return card;
}

} // namespace pivra
