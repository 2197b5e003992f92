#include "cli/agents/ask_follower.h"

#include <gtest/gtest.h>

#include <vector>

namespace pivra::cli {
namespace {

Activity card(std::uint64_t updated_at, std::string subtitle = "Run ls") {
  Activity a;
  a.id = "agent.claude.s.ask";
  a.title = "shop: Claude asks";
  a.subtitle = std::move(subtitle);
  a.created_at = updated_at;
  a.updated_at = updated_at;
  return a;
}

std::optional<AskOutcome> follow(const Activity& posted, const std::vector<CardEvent>& events) {
  AskFollower follower(posted);
  for (const auto& event : events) {
    if (auto outcome = follower.feed(event)) return outcome;
  }
  return std::nullopt;
}

TEST(AskFollower, OutcomesOfOurCard) {
  const Activity mine = card(100);
  const AskOutcome allow{AskEnd::pressed, "allow"};
  const AskOutcome removed{AskEnd::removed, {}};
  const AskOutcome replaced{AskEnd::replaced, {}};
  struct Case {
    const char* what;
    std::vector<CardEvent> events;
    std::optional<AskOutcome> outcome;
  };
  const Case cases[] = {
      {"pressed", {CardUpdated{mine}, CardPressed{"allow"}, CardRemoved{RemovalReason::dismissed}}, allow},
      {"closed without a button", {CardUpdated{mine}, CardRemoved{RemovalReason::dismissed}}, std::nullopt},
      {"deleted by a later event", {CardUpdated{mine}, CardRemoved{RemovalReason::deleted}}, removed},
      {"expired", {CardUpdated{mine}, CardRemoved{RemovalReason::expired}}, removed},
      {"replaced, then pressed",
       {CardUpdated{mine}, CardUpdated{card(100, "Run rm")}, CardPressed{"allow"}},
       replaced},
      {"replaced by an identical card", {CardUpdated{mine}, CardUpdated{mine}, CardPressed{"allow"}}, replaced},
      {"a newer card seen before ours", {CardUpdated{card(150)}, CardPressed{"allow"}}, replaced},
      {"an older card and its press before ours",
       {CardUpdated{card(90, "Run rm")}, CardPressed{"allow"}, CardRemoved{RemovalReason::dismissed},
        CardUpdated{mine}, CardPressed{"deny"}},
       AskOutcome{AskEnd::pressed, "deny"}},
      {"an older card deleted before ours", {CardRemoved{RemovalReason::deleted}, CardUpdated{mine}}, std::nullopt},
      {"a press before our card showed", {CardPressed{"allow"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(follow(mine, c.events), c.outcome) << c.what;
}

} // namespace
} // namespace pivra::cli
