#include "cli/agents/agent_hook_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "cli/agents/ask_follower.h"
#include "cli/agents/hook_plan.h"
#include "cli/api/api_client.h"
#include "cli/api/event_stream.h"
#include "cli/api/reply_readers.h"
#include "core/agents/hook_event.h"
#include "core/agents/island_cards.h"
#include "core/agents/island_text.h"
#include "core/base/clock.h"
#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

constexpr std::size_t kMaxPayloadBytes = 1024 * 1024;

// At most 1 MiB of standard input; what lies beyond stays unread.
std::optional<std::string> read_payload_from_stdin() {
  std::string text;
  char buffer[65536];
  while (text.size() < kMaxPayloadBytes) {
    const std::size_t want = std::min(sizeof buffer, kMaxPayloadBytes - text.size());
    const ssize_t got = ::read(STDIN_FILENO, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// The session card as it stands: a card, none (404), or a failure that ends the run.
std::optional<std::optional<Activity>> current_session_card(const ApiClient& client, const std::string& id) {
  auto reply = api_send(client, api_request(client, "GET", "/v1/activities/" + id));
  if (!reply) {
    const RequestError& error = reply.error();
    if (error.kind == RequestError::Kind::Rejected && error.status == 404) return std::optional<Activity>();
    return std::nullopt;
  }
  auto card = read_activity_reply(*reply);
  if (!card) return std::nullopt;
  return std::optional<Activity>(std::move(*card));
}

// now + wait, or none when that instant cannot be represented.
std::optional<std::chrono::steady_clock::time_point> deadline_after(std::uint64_t wait_seconds) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now).count();
  if (room < 0 || wait_seconds >= static_cast<std::uint64_t>(room)) return std::nullopt;
  return now + std::chrono::seconds(static_cast<std::int64_t>(wait_seconds));
}

void print_decision(std::string_view action_id) {
  const auto decision = permission_decision_json(action_id);
  if (!decision) return;
  const std::string line = decision->dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// This run's answer from the island: a press on its own card. A card that
// left the island or was replaced by another run's leaves it without one.
CardRule answer_of_this_run(Activity posted) {
  return [follower = AskFollower(std::move(posted))](const CardEvent& event) mutable -> std::optional<StreamOutcome> {
    const auto outcome = follower.feed(event);
    if (!outcome) return std::nullopt;
    if (outcome->end != AskEnd::pressed) return std::make_optional<StreamOutcome>(std::nullopt);
    return StreamOutcome{outcome->action_id};
  };
}

// Shows the permission card and waits for this run's answer. The event
// stream is opened before the card exists, so no announcement about it can
// be missed.
void ask_permission(Agent agent, const ApiClient& client, const ActivityInput& card, std::uint64_t wait_seconds) {
  auto stream = open_event_stream(client);
  if (!stream) return;
  const std::string card_id = card.id.value_or("");

  // Once the card is asked for, the run ends here. From the start of the
  // reader a thread may be blocked in a read: the process ends with _exit, so
  // no static destructor runs beside it.
  const auto end_process = [] {
    std::fflush(stdout);
    ::_exit(0);
  };

  auto posted = api_create_activity(client, card);
  if (!posted) end_process();
  // A deadline removes this run's card only, not a newer one of the session.
  const std::uint64_t after_posted = posted->updated_at + 1;
  const auto deadline = deadline_after(wait_seconds);
  OutcomeReceiver outcome = start_event_reader(card_id, std::move(*stream), answer_of_this_run(std::move(*posted)));

  const WaitResult result = deadline ? outcome.wait_until(*deadline) : outcome.wait();
  if (result.end == WaitEnd::closed || result.end == WaitEnd::timed_out) {
    (void)api_delete_activity(client, card_id, after_posted);
  } else if (result.end == WaitEnd::pressed && agent != Agent::gemini) {
    // Gemini CLI answers its questions in its own terminal; it never gets here.
    print_decision(result.action_id);
  }
  end_process();
}

} // namespace

void cli_agent_hook(std::string_view agent_text, const std::optional<std::string>& payload,
                    std::uint64_t wait_seconds) {
  // Taken before the payload is read: the agent starts the run when the event happens.
  const std::uint64_t run_started = now_ms();
  const auto agent = parse_agent_name(agent_text);
  if (!agent) return;

  std::optional<std::string> text = payload;
  if (!text) text = read_payload_from_stdin();
  if (!text) return;

  const auto input = parse_agent_event(*agent, *text);
  if (!input) return;

  auto client = api_connect();
  if (!client) return;
  client->agent = kHookHttpSettings;

  const auto session_card = current_session_card(*client, session_activity_id(*agent, input->session_id));
  if (!session_card) return;
  const std::uint64_t now = now_ms();
  if (input->agent_id) return;

  for (const HookStep& step : plan_hook_steps(*agent, *input, turn_start_of(*session_card), now, run_started)) {
    if (const auto* post = std::get_if<PostStep>(&step)) {
      (void)api_create_activity(*client, post->card);
    } else if (const auto* remove = std::get_if<DeleteStep>(&step)) {
      (void)api_delete_activity(*client, remove->id, remove->updated_before);
    } else {
      ask_permission(*agent, *client, std::get<AskStep>(step).card, wait_seconds);
    }
  }
}

} // namespace pivra::cli
