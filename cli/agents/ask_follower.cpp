/*
 * Reduces the events about a card id to at most one outcome for the run that posted a card.
 * Updates settle whose card is showing, and presses and removals count only once the run's own
 * update has set shown_. Revisions decide where both sides have one; otherwise the update time and
 * equality of the whole card do.
 */
#include "cli/agents/ask_follower.h"

namespace pivra::cli {

namespace {

// 0: the application does not number its cards.
bool same_revision_known(std::uint64_t posted, std::uint64_t seen) { return posted != 0 && seen != 0; }

} // namespace

std::optional<AskOutcome> AskFollower::feed(const CardEvent& event) {
  if (const auto* updated = std::get_if<CardUpdated>(&event)) {
    const std::uint64_t seen = updated->activity.revision;
    if (same_revision_known(posted_.revision, seen)) {
      // A change that kept the question (its progress, a time) keeps the card ours.
      if (seen == posted_.revision) {
        shown_ = true;
        return std::nullopt;
      }
      // With revision 7 posted, an earlier 6 is passed over until our card has shown, while a 9
      // means replaced at once.
      if (shown_ || seen > posted_.revision) return AskOutcome{AskEnd::replaced, {}};
      return std::nullopt;
    }
    if (shown_ || updated->activity.updated_at > posted_.updated_at) return AskOutcome{AskEnd::replaced, {}};
    if (updated->activity == posted_) shown_ = true;
    return std::nullopt;
  }
  if (!shown_) return std::nullopt;
  if (const auto* pressed = std::get_if<CardPressed>(&event)) {
    if (pressed->revision && same_revision_known(posted_.revision, *pressed->revision) &&
        *pressed->revision != posted_.revision) {
      return std::nullopt;
    }
  }
  const auto outcome = card_outcome(event);
  if (!outcome) return std::nullopt;
  // Two layers: no outer value means undecided, an empty inner one means the card went without a
  // button.
  if (*outcome) return AskOutcome{AskEnd::pressed, **outcome};
  return AskOutcome{AskEnd::removed, {}};
}

} // namespace pivra::cli
