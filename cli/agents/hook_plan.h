#pragma once
// What one agent event does on the island: at most two steps, run in order.
// Cards are never patched; every change is a new post of the whole card
// under the same id.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/activity/activity.h"
#include "core/agents/agent.h"
#include "core/agents/hook_input.h"

namespace pivra::cli {

// POST /v1/activities (replaces a card with the same id).
struct PostStep {
  ActivityInput card;
  bool operator==(const PostStep&) const = default;
};
// DELETE /v1/activities/{id}; with `updated_before` only a card last posted
// before that instant (ms) is removed.
struct DeleteStep {
  std::string id;
  std::optional<std::uint64_t> updated_before;
  bool operator==(const DeleteStep&) const = default;
};
// Post a permission card and wait for Allow or Deny.
struct AskStep {
  ActivityInput card;
  bool operator==(const AskStep&) const = default;
};
using HookStep = std::variant<PostStep, DeleteStep, AskStep>;

// `turn_start` is the running turn's start (the session card's started_at
// while it is in working form); `now_ms` the current time; `run_started_ms`
// when this run of the hook began.
//
// An event removes only an ask card posted before its own run began. The
// agents start the hooks of one tool call nearly together (PreToolUse beside
// PermissionRequest), so an earlier event's delete can reach the island after
// the card of the question it came with; that question must stay. The user's
// answer in the agent's own prompt is followed by later events, whose runs
// began after the card and so remove it.
std::vector<HookStep> plan_hook_steps(Agent agent, const HookInput& input, std::optional<std::uint64_t> turn_start,
                                      std::uint64_t now_ms, std::uint64_t run_started_ms);

// The running turn's start: the card's started_at while it is in working (progress) form.
std::optional<std::uint64_t> turn_start_of(const std::optional<Activity>& session_card);

} // namespace pivra::cli
