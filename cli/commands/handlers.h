#pragma once
// One handler per subcommand, each in its own file (push_command.cpp ...).
// A handler receives its parsed record, does the whole work of the command,
// writes its result on standard output and returns an exit code or a
// CliError; it prints no error line of its own.

#include "cli/args/cli_command.h"
#include "cli/commands/cli_error.h"

namespace pivra::cli {

HandlerResult run_push(PushArgs args);
HandlerResult run_update(UpdateArgs args);
HandlerResult run_done(DoneArgs args);
HandlerResult run_rm(RmArgs args);
HandlerResult run_ls(LsArgs args);
HandlerResult run_run(RunArgs args);
HandlerResult run_timer(TimerArgs args);
HandlerResult run_watch(WatchArgs args);
HandlerResult run_focus(FocusArgs args);
HandlerResult run_usage(UsageArgs args);
HandlerResult run_status(StatusArgs args);
HandlerResult run_agents(AgentsCommand command);
HandlerResult run_agent_hook(AgentHook args);
HandlerResult run_hook(Hook args);

} // namespace pivra::cli
