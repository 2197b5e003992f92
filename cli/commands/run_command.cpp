/*
 * Runs a command while a card on the island tracks it, and returns the outcome's exit code. The
 * card is created before the child starts and patched under the same id once it has ended. Without
 * a client only the patch is skipped, and the tool's own messages go to standard error.
 */
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "cli/api/api_client.h"
#include "cli/commands/handlers.h"
#include "cli/commands/run_card.h"
#include "cli/commands/run_child.h"
#include "core/base/clock.h"

namespace pivra::cli {
namespace {

void note(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// The card is a convenience: whatever keeps it from the island, the command runs.
std::optional<ApiClient> show_card(const ActivityInput& card) {
  auto client = api_connect();
  if (!client || !api_create_activity(*client, card)) return std::nullopt;
  return std::move(*client);
}

} // namespace

HandlerResult run_run(RunArgs args) {
  const sigset_t given = given_ignored_signals();
  const std::string command_line = run_command_line(args.command);
  std::string title = run_title(args.title, command_line);
  std::string id = run_card_id(static_cast<long>(::getpid()), now_ms());
  const std::uint64_t started_at = now_ms();

  const std::optional<ApiClient> client = show_card(run_card(id, std::move(title), started_at));
  if (!client) note("pivra: island unavailable, running the command anyway\n");

  ignore_terminal_interrupts();
  const ChildEnd end = run_child(args.command, given);
  const std::uint64_t ended_at = now_ms();
  // If the clock steps back during the run, the elapsed time is 0 instead of an unsigned wrap to a
  // huge number.
  RunOutcome outcome = run_outcome(end, ended_at > started_at ? ended_at - started_at : 0);

  // The result is dropped so that an application gone mid-run cannot change the exit code.
  if (client) (void)api_update_activity(*client, id, outcome.patch);
  if (!end) note(fmt::format("pivra: could not run '{}': {}\n", command_line, end.error()));
  return outcome.exit_code;
}

} // namespace pivra::cli
