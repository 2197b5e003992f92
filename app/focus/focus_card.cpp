/*
 * Turns a session into the input for its countdown card and words the distraction count.
 * build_focus_card picks subtitle, icon and buttons by session kind and copies the start and end
 * times; it stores nothing itself, so a changed session needs a newly built card.
 */
#include "app/focus/focus_card.h"

#include <fmt/format.h>

namespace pivra {

std::string distraction_count_text(std::uint32_t count) {
  if (count == 0) return "no distractions";
  return fmt::format("{} {}", count, count == 1 ? "distraction" : "distractions");
}

ActivityInput build_focus_card(const FocusSession& session) {
  const bool focus = session.kind == SessionKind::focus;
  ActivityInput card;
  // The id is the same for each session, so a later card takes the place of the earlier one.
  card.id = std::string(kFocusCardId);
  card.source = std::string(kFocusSource);
  card.title = session.label;
  if (!focus) {
    card.subtitle = "Stretch, drink some water";
  } else if (session.distractions == 0) {
    // Zero is worded here, so this card does not use the "no distractions" text.
    card.subtitle = "Focus session \xC2\xB7 stay on task";
  } else {
    card.subtitle = fmt::format("Focus session \xC2\xB7 {}", distraction_count_text(session.distractions));
  }
  card.icon = focus ? "builtin:focus" : "\xE2\x98\x95";
  card.template_ = ActivityTemplate::countdown;
  card.state = ActivityState::active;
  card.priority = ActivityPriority::normal;
  card.started_at = session.started_at;
  card.ends_at = session.ends_at;
  if (focus) {
    card.actions = std::vector<Action>{make_action_owned("extend", fmt::format("+{} min", kExtendMinutes)),
                                       make_action("end", "End", false)};
  } else {
    card.actions = std::vector<Action>{make_action("end", "Skip break", false)};
  }
  return card;
}

} // namespace pivra
