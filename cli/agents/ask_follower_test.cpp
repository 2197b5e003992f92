/*
 * Feeds short event sequences to a fresh follower and compares the first outcome it reports. The
 * rows of each table carry a description that is printed when they fail. One table leaves the
 * cards unnumbered, so times and equality decide; the other numbers them, so revisions do. An
 * expected outcome of nullopt means the run would go on waiting.
 */
#include "cli/agents/ask_follower.h"

#include <gtest/gtest.h>

#include <vector>

namespace pivra::cli {
namespace {

// The id and title are fixed, so two calls with the same time and subtitle give equal cards, and
// card(100, "Run rm") differs from card(100) in the subtitle alone. The revision is left at its
// default.
Activity card(std::uint64_t updated_at, std::string subtitle = "Run ls") {
  Activity a;
  a.id = "agent.claude.s.ask";
  a.title = "shop: Claude asks";
  a.subtitle = std::move(subtitle);
  a.created_at = updated_at;
  a.updated_at = updated_at;
  return a;
}

struct FollowCase {
  const char* what;
  std::vector<CardEvent> events;
  std::optional<AskOutcome> outcome;
};

// Stops at the first outcome, as a run would: in "replaced, then pressed" the press is never fed.
std::optional<AskOutcome> follow(const Activity& posted, const std::vector<CardEvent>& events) {
  AskFollower follower(posted);
  for (const auto& event : events) {
    if (auto outcome = follower.feed(event)) return outcome;
  }
  return std::nullopt;
}

// Cards of an application that does not number them (revision 0), and presses
// that name no revision.
TEST(AskFollower, OutcomesOfOurCard) {
  const Activity mine = card(100);
  const AskOutcome allow{AskEnd::pressed, "allow"};
  const AskOutcome removed{AskEnd::removed, {}};
  const AskOutcome replaced{AskEnd::replaced, {}};
  // A dismissal alone decides nothing, while deleted and expired give `removed`. Before our card,
  // posted at 100, has shown, a card from 90 is skipped together with its press, but one from 150
  // means replaced.
  const FollowCase cases[] = {
      {"pressed", {CardUpdated{mine}, CardPressed{"allow", std::nullopt}, CardRemoved{RemovalReason::dismissed}}, allow},
      {"closed without a button", {CardUpdated{mine}, CardRemoved{RemovalReason::dismissed}}, std::nullopt},
      {"deleted by a later event", {CardUpdated{mine}, CardRemoved{RemovalReason::deleted}}, removed},
      {"expired", {CardUpdated{mine}, CardRemoved{RemovalReason::expired}}, removed},
      {"replaced, then pressed",
       {CardUpdated{mine}, CardUpdated{card(100, "Run rm")}, CardPressed{"allow", std::nullopt}},
       replaced},
      {"replaced by an identical card", {CardUpdated{mine}, CardUpdated{mine}, CardPressed{"allow", std::nullopt}}, replaced},
      {"a newer card seen before ours", {CardUpdated{card(150)}, CardPressed{"allow", std::nullopt}}, replaced},
      {"an older card and its press before ours",
       {CardUpdated{card(90, "Run rm")}, CardPressed{"allow", std::nullopt}, CardRemoved{RemovalReason::dismissed},
        CardUpdated{mine}, CardPressed{"deny", std::nullopt}},
       AskOutcome{AskEnd::pressed, "deny"}},
      {"an older card deleted before ours", {CardRemoved{RemovalReason::deleted}, CardUpdated{mine}}, std::nullopt},
      {"a press before our card showed", {CardPressed{"allow", std::nullopt}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(follow(mine, c.events), c.outcome) << c.what;
}

// The application numbers its cards: a run takes only presses made on the
// revision it posted, and a change that kept the question keeps the card its own.
TEST(AskFollower, PressesCountOnlyOnTheRevisionPosted) {
  const auto numbered = [](std::uint64_t updated_at, std::uint64_t revision, std::string subtitle = "Run ls") {
    Activity a = card(updated_at, std::move(subtitle));
    a.revision = revision;
    return a;
  };
  const Activity mine = numbered(100, 7);
  // Keeps revision 7 while updated_at moves from 100 to 120. Without revisions that later update
  // would count as a replacement.
  Activity progressed = mine;
  progressed.progress = 0.5;
  progressed.updated_at = 120;
  const AskOutcome allow{AskEnd::pressed, "allow"};
  const AskOutcome replaced{AskEnd::replaced, {}};
  // Revisions outrank times: the card with revision 9 replaces ours although its time, 90, is
  // earlier than 100. Posting equal content under revision 8 is a replacement too.
  const FollowCase cases[] = {
      {"pressed on our revision", {CardUpdated{mine}, CardPressed{"allow", 7}}, allow},
      {"a press on an earlier card of the id", {CardUpdated{mine}, CardPressed{"allow", 6}}, std::nullopt},
      {"a press on a later card of the id", {CardUpdated{mine}, CardPressed{"allow", 8}}, std::nullopt},
      {"a press that names no revision", {CardUpdated{mine}, CardPressed{"allow", std::nullopt}}, allow},
      {"only the progress changed, then pressed",
       {CardUpdated{mine}, CardUpdated{progressed}, CardPressed{"allow", 7}},
       allow},
      {"posted anew", {CardUpdated{mine}, CardUpdated{numbered(100, 8)}, CardPressed{"allow", 8}}, replaced},
      {"a later revision seen before ours", {CardUpdated{numbered(90, 9)}}, replaced},
      {"an earlier card and its press before ours",
       {CardUpdated{numbered(90, 6, "Run rm")}, CardPressed{"allow", 6}, CardRemoved{RemovalReason::dismissed},
        CardUpdated{mine}, CardPressed{"deny", 7}},
       AskOutcome{AskEnd::pressed, "deny"}},
  };
  for (const auto& c : cases) EXPECT_EQ(follow(mine, c.events), c.outcome) << c.what;
}

} // namespace
} // namespace pivra::cli
