/*
 * Turns the parsed command into a call of one handler by visiting the variant with a set of
 * lambdas merged into a single callable. The command is held by value here, so its arguments are
 * moved into the handler, and the handler's result goes back unchanged.
 */
#include "cli/main/dispatch.h"

#include "cli/commands/handlers.h"

namespace pivra::cli {
namespace {

// Pulls in the call operator of each lambda, so overload resolution picks by the type of the
// alternative. An alternative that no lambda accepts stops the build.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

HandlerResult dispatch_command(CliCommand command) {
  return std::visit(Overloaded{
                        [](PushArgs& a) { return run_push(std::move(a)); },
                        [](UpdateArgs& a) { return run_update(std::move(a)); },
                        [](DoneArgs& a) { return run_done(std::move(a)); },
                        [](RmArgs& a) { return run_rm(std::move(a)); },
                        [](LsArgs& a) { return run_ls(std::move(a)); },
                        [](RunArgs& a) { return run_run(std::move(a)); },
                        [](TimerArgs& a) { return run_timer(std::move(a)); },
                        [](WatchArgs& a) { return run_watch(std::move(a)); },
                        [](FocusArgs& a) { return run_focus(std::move(a)); },
                        [](UsageArgs& a) { return run_usage(std::move(a)); },
                        [](StatusArgs& a) { return run_status(std::move(a)); },
                        [](AgentsCommand& a) { return run_agents(std::move(a)); },
                        [](AgentHook& a) { return run_agent_hook(std::move(a)); },
                        [](Hook& a) { return run_hook(std::move(a)); },
                    },
                    command);
}

} // namespace pivra::cli
