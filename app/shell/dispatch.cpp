#include "app/shell/dispatch.h"

#include <exception>

#include <fmt/format.h>

namespace pivra {
namespace {

CommandResult thrown_failure(const CommandCall& call) {
  try {
    throw;
  } catch (const std::exception& error) {
    return command_failed(fmt::format("command \"{}\" failed: {}", call.command(), error.what()));
  } catch (...) {
    return command_failed(fmt::format("command \"{}\" failed", call.command()));
  }
}

CommandResult run_guarded(const CommandHandler& handler, CommandCall& call) {
  try {
    return handler(call);
  } catch (...) {
    return thrown_failure(call);
  }
}

// A handler that throws before it has replied replies with the failure; any
// later reply is dropped, so the page still hears exactly one.
void run_deferred(const DeferredHandler& handler, CommandCall& call, ReplySink reply) {
  auto replied = std::make_shared<bool>(false);
  auto once = [replied, reply](CommandResult result) {
    if (*replied) return;
    *replied = true;
    reply(std::move(result));
  };
  try {
    handler(call, once);
  } catch (...) {
    once(thrown_failure(call));
  }
}

} // namespace

std::string command_not_found(std::string_view name) { return fmt::format("command \"{}\" not found", name); }

bool invoke_handler(const AppHandle& app, const CommandTable& table, const std::string& name,
                    nlohmann::ordered_json args, const std::string& window, ReplySink reply) {
  const CommandRow* row = table.find(name);
  if (!row) return false;

  if (row->kind == CommandKind::deferred) {
    CommandCall call(app, name, std::move(args), window);
    run_deferred(row->deferred, call, std::move(reply));
    return true;
  }

  if (row->kind == CommandKind::sync) {
    CommandCall call(app, name, std::move(args), window);
    reply(run_guarded(row->handler, call));
    return true;
  }

  // The handler is copied so that the task owns everything it touches. The
  // queued task holds the application only weakly, and its strong reference
  // travels on with the reply, so the application is never released on one
  // of its own runtime's threads (which would have to join themselves).
  app->runtime().spawn_blocking([weak_app = std::weak_ptr<App>(app), handler = row->handler, name,
                                 args = std::move(args), window, reply = std::move(reply)]() mutable {
    AppHandle app = weak_app.lock();
    if (!app) return;  // the application has ended
    CommandResult result = [&] {
      CommandCall call(app, name, std::move(args), window);
      return run_guarded(handler, call);
    }();
    WindowShell& shell = app->shell();
    shell.post([reply = std::move(reply), result = std::move(result), app = std::move(app)]() mutable {
      reply(std::move(result));
    });
  });
  return true;
}

} // namespace pivra
