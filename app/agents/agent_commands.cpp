/*
 * Registers three queued commands that switch or report the agents' hooks. The two switching
 * commands check their arguments first, then share one helper that applies the change and replies
 * with the resulting status; the third asks for that status alone.
 */
#include "app/agents/agent_commands.h"

#include "core/agents/app_agent_hooks.h"

namespace pivra {
namespace {

CommandResult switch_hooks(std::string_view agent, bool enabled, const CliExeFinder& cli_exe_path) {
  // The finder is called anew for each command, so the tool's location is the one found now, not
  // the one at registration.
  auto status = set_agent_hooks_impl(agent, enabled, cli_exe_path());
  if (!status) return command_failed(status.error().message);
  return reply_value(agents_status_json(*status));
}

} // namespace

void register_agent_commands(CommandTable& table, CliExeFinder cli_exe_path) {
  // Each reads and may write files: they run on their queue, off the windowing thread.
  table.add_queued("set_agent_hooks", "agent hooks", [cli_exe_path](CommandCall& call) {
    const std::string agent = call.text("agent");
    const bool enabled = call.boolean("enabled");
    if (call.failed()) return call.refusal();
    return switch_hooks(agent, enabled, cli_exe_path);
  });
  table.add_queued("set_claude_hooks", "agent hooks", [cli_exe_path](CommandCall& call) {
    const bool enabled = call.boolean("enabled");
    if (call.failed()) return call.refusal();
    return switch_hooks("claude", enabled, cli_exe_path);
  });
  table.add_queued("get_agents_status", "agent hooks", [cli_exe_path](CommandCall&) {
    return reply_value(agents_status_json(agents_status(cli_exe_path())));
  });
}

} // namespace pivra
