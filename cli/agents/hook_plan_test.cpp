/*
 * Checks the steps planned for each agent event, without an island or a network. `event` builds a
 * minimal input, `plan` calls `plan_hook_steps` with a fixed run start, and `posted` takes the
 * card out of a step. Expected subtitles are spelled out in full, so these tests also depend on
 * the text and card helpers that the planner calls.
 */
#include "cli/agents/hook_plan.h"

#include <gtest/gtest.h>

#include "core/agents/island_text.h"

namespace pivra::cli {
namespace {

using json = nlohmann::ordered_json;

const std::string dot = "\xC2\xB7";

// The session id contains a hyphen on purpose of the id checks: card ids carry it without one, as
// "3f2a9c1be07d".
HookInput event(std::string name) {
  HookInput input;
  input.session_id = "3f2a9c1b-e07d";
  input.cwd = "/home/me/shop";
  input.hook_event_name = std::move(name);
  return input;
}

// Differs from every turn start and current time passed to `plan`, so a delete step built from the
// wrong time would not compare equal.
constexpr std::uint64_t run_started = 42;
const DeleteStep delete_ask{"agent.claude.3f2a9c1be07d.ask", run_started};

std::vector<HookStep> plan(Agent agent, const HookInput& input, std::optional<std::uint64_t> turn_start,
                           std::uint64_t now) {
  return plan_hook_steps(agent, input, turn_start, now, run_started);
}

// `std::get` throws if the step is not a post, which fails the test. The reference points into the
// step, so it must not outlive the vector that holds it.
const ActivityInput& posted(const HookStep& step) { return std::get<PostStep>(step).card; }

TEST(HookPlan, WorkingCard) {
  const auto prompt = plan(Agent::claude, event("UserPromptSubmit"), 111, 5000);
  ASSERT_EQ(prompt.size(), 2u);
  EXPECT_EQ(prompt[0], HookStep(delete_ask));
  EXPECT_EQ(posted(prompt[1]).subtitle, "Claude " + dot + " Thinking\xE2\x80\xA6");
  EXPECT_EQ(posted(prompt[1]).started_at, 5000u);  // a prompt starts a new turn
  EXPECT_EQ(posted(prompt[1]).template_, ActivityTemplate::progress);

  // The same call is planned with and without a known turn start: 111 is kept, while a missing one
  // falls back to the current time, 5000. The title shows only the file's name, not its folder.
  HookInput tool = event("PreToolUse");
  tool.tool_name = "Edit";
  tool.tool_input = json{{"file_path", "src/main.rs"}};
  const auto kept = plan(Agent::claude, tool, 111, 5000);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(posted(kept[1]).subtitle, "Claude " + dot + " Editing main.rs");
  EXPECT_EQ(posted(kept[1]).started_at, 111u);
  EXPECT_EQ(posted(plan(Agent::claude, tool, std::nullopt, 5000)[1]).started_at, 5000u);

  // With neither a tool name nor any input, the title falls back to a general wording.
  const auto unnamed = plan(Agent::claude, event("PreToolUse"), std::nullopt, 5000);
  EXPECT_EQ(posted(unnamed[1]).subtitle, "Claude " + dot + " Using a tool");
}

TEST(HookPlan, StatusCards) {
  HookInput stop = event("Stop");
  // The leading newline shows that an empty first line is skipped, and the third line that later
  // text is left out. The times are 65,000 ms apart, which gives "1m 05s".
  stop.last_assistant_message = "\nAll tests pass.\nSee the log.";
  const auto done = plan(Agent::claude, stop, 1'000'000, 1'065'000);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0], HookStep(delete_ask));
  EXPECT_EQ(posted(done[1]).subtitle, "Done in 1m 05s " + dot + " All tests pass.");
  EXPECT_EQ(posted(done[1]).state, ActivityState::success);
  EXPECT_EQ(posted(done[1]).ttl, 600);
  EXPECT_EQ(posted(plan(Agent::claude, event("Stop"), std::nullopt, 9)[1]).subtitle, "Done");

  // One input is filled in step by step to show the order of preference: the fixed wording, then
  // `error`, then the assistant's message, which wins even though `error` is still set.
  HookInput failed = event("StopFailure");
  EXPECT_EQ(posted(plan(Agent::codex, failed, std::nullopt, 9)[1]).subtitle, "Stopped: an error");
  failed.error = "rate limited";
  EXPECT_EQ(posted(plan(Agent::codex, failed, std::nullopt, 9)[1]).subtitle, "Stopped: rate limited");
  failed.last_assistant_message = "API error";
  const auto stopped = plan(Agent::codex, failed, std::nullopt, 9);
  EXPECT_EQ(posted(stopped[1]).subtitle, "Stopped: API error");
  EXPECT_EQ(posted(stopped[1]).state, ActivityState::error);
  EXPECT_EQ(posted(stopped[1]).ttl, 1800);

  HookInput idle = event("Notification");
  idle.notification_type = "idle_prompt";
  const auto waiting = plan(Agent::gemini, idle, std::nullopt, 9);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(posted(waiting[1]).subtitle, "Gemini " + dot + " Waiting for your reply");
  EXPECT_EQ(posted(waiting[1]).state, ActivityState::warning);
  EXPECT_EQ(posted(waiting[1]).ttl, 21600);
  // An empty plan also means no delete step, so a notification about a permission leaves the
  // question card in place.
  idle.notification_type = "permission_prompt";
  EXPECT_TRUE(plan(Agent::claude, idle, std::nullopt, 9).empty());
  EXPECT_TRUE(plan(Agent::claude, event("Notification"), std::nullopt, 9).empty());
}

TEST(HookPlan, RemovalsAndQuestions) {
  // After a tool call only the question is removed; the session card is neither posted again nor
  // deleted. At the session's end both go, the session card without a time limit.
  EXPECT_EQ(plan(Agent::claude, event("PostToolUse"), 1, 2), std::vector<HookStep>{delete_ask});
  EXPECT_EQ(plan(Agent::claude, event("PostToolUseFailure"), 1, 2), std::vector<HookStep>{delete_ask});
  EXPECT_EQ(plan(Agent::claude, event("SessionEnd"), 1, 2),
            (std::vector<HookStep>{delete_ask, DeleteStep{"agent.claude.3f2a9c1be07d", std::nullopt}}));
  // Event names match exactly, including case, so "stop" is not "Stop". Unknown and empty names
  // plan nothing rather than fail.
  for (const char* ignored : {"SessionStart", "", "stop", "SubagentStop"}) {
    EXPECT_TRUE(plan(Agent::claude, event(ignored), 1, 2).empty()) << ignored;
  }

  HookInput ask = event("PermissionRequest");
  ask.tool_name = "Bash";
  ask.tool_input = json{{"command", "rm -rf build"}};
  const auto permission = plan(Agent::claude, ask, 1, 2);
  ASSERT_EQ(permission.size(), 1u);
  // The question card has the id that `delete_ask` removes; if the two differed, later events
  // could not clear an answered question.
  const ActivityInput& card = std::get<AskStep>(permission[0]).card;
  EXPECT_EQ(card.id, "agent.claude.3f2a9c1be07d.ask");
  EXPECT_EQ(card.subtitle, "Run rm -rf build");
  ASSERT_TRUE(card.actions);
  EXPECT_EQ(card.actions->size(), 2u);

  // The same request as an `ApprovalPending` event becomes a plain post: no buttons, and a
  // subtitle that sends the user to the terminal.
  ask.hook_event_name = "ApprovalPending";
  const auto approval = plan(Agent::gemini, ask, 1, 2);
  ASSERT_EQ(approval.size(), 1u);
  EXPECT_EQ(posted(approval[0]).subtitle, "Run rm -rf build " + dot + " Answer in the terminal");
  EXPECT_FALSE(posted(approval[0]).actions);
}

// Both conditions matter: a progress card without a start gives nothing, and neither does a status
// card that still has one. The last case is a session with no card at all.
TEST(HookPlan, TurnStartOnlyFromTheWorkingForm) {
  Activity card;
  card.template_ = ActivityTemplate::progress;
  card.started_at = 42;
  EXPECT_EQ(turn_start_of(card), 42u);
  card.started_at.reset();
  EXPECT_EQ(turn_start_of(card), std::nullopt);
  card.started_at = 42;
  card.template_ = ActivityTemplate::status;
  EXPECT_EQ(turn_start_of(card), std::nullopt);
  EXPECT_EQ(turn_start_of(std::nullopt), std::nullopt);
}

} // namespace
} // namespace pivra::cli
