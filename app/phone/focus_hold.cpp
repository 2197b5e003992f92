/*
 * Builds the hook that decides whether a phone card is withheld: cards that must show are let
 * through first, so the focus side is asked about, and counts, only the rest.
 */
#include "app/phone/focus_hold.h"

#include <utility>
#include <variant>

#include "core/text/unicode.h"

namespace pivra {
namespace {

bool always_shown(const PhoneMessage& message, const ActivityInput& card, bool carries_code) {
  // Must stay first: the last test here and the hook's call of hold both dereference card.id.
  if (!card.id || carries_code) return true;
  if (card.icon == "builtin:rupee") return true;
  if (std::holds_alternative<PhoneMessage::Call>(message.value)) return true;
  if (card.priority == ActivityPriority::urgent) return true;
  return card.id->starts_with("pivra.phone.d.") && card.state == ActivityState::warning;
}

std::string_view application_of(const PhoneMessage& message) {
  if (const auto* n = std::get_if<PhoneMessage::Notification>(&message.value))
    if (!is_blank(n->app)) return trim_white_space(n->app);
  return "Phone";
}

} // namespace

NotificationHook hold_during_focus(FocusHold hold) {
  return [hold = std::move(hold)](const PhoneMessage& message, const ActivityInput& card, bool carries_code) {
    if (always_shown(message, card, carries_code)) return false;
    return hold(*card.id, application_of(message));
  };
}

} // namespace pivra
