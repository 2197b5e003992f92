#include "app/shell/dispatch.h"

#include <exception>

#include <fmt/format.h>

#include "app/shell/work_queues.h"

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

// Runs `row`'s handler off the windowing thread (`spawn` hands the task to
// the runtime's pool or to a work queue) and posts the reply back to it.
// The task holds the application only weakly, and its strong reference
// travels on with the reply, so the application is never released on one of
// its own threads (which would have to join themselves).
template <class Spawn>
void run_off_window_thread(const AppHandle& app, const CommandRow& row, const std::string& name,
                           nlohmann::ordered_json args, const std::string& window, ReplySink reply, Spawn spawn) {
  spawn([weak_app = std::weak_ptr<App>(app), handler = row.handler, name, args = std::move(args), window,
         reply = std::move(reply)]() mutable {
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
}

std::string quitting_refusal(std::string_view name) {
  return fmt::format("command \"{}\" was not run: Pivra is quitting", name);
}

// Hands a serial call to its row's queue. A call that a newer one of the
// same setting replaces before its turn replies as done: the newer value is
// the one that counts. A call that the queues drop at quit, or that comes
// after, is refused.
void run_queued(const AppHandle& app, const CommandRow& row, const std::string& name, nlohmann::ordered_json args,
                const std::string& window, ReplySink reply) {
  std::string newest_wins = row.newest_wins ? name + '\n' + row.newest_wins(args) : std::string();
  std::function<void(bool)> dropped = [weak_app = std::weak_ptr<App>(app), reply, name](bool replaced) {
    AppHandle held = weak_app.lock();
    if (!held) return;
    CommandResult result = replaced ? reply_null() : command_failed(quitting_refusal(name));
    WindowShell& shell = held->shell();
    shell.post([reply, result = std::move(result), held = std::move(held)]() mutable { reply(std::move(result)); });
  };
  bool queued = false;
  run_off_window_thread(app, row, name, std::move(args), window, reply, [&](std::function<void()> task) {
    queued = work_queues(*app).post(row.queue, QueuedTask{std::move(task), std::move(dropped), std::move(newest_wins)});
  });
  if (!queued) reply(command_failed(quitting_refusal(name)));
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

  if (row->kind == CommandKind::serial) {
    run_queued(app, *row, name, std::move(args), window, std::move(reply));
    return true;
  }

  run_off_window_thread(app, *row, name, std::move(args), window, std::move(reply),
                        [&app](std::function<void()> task) { app->runtime().spawn_blocking(std::move(task)); });
  return true;
}

} // namespace pivra
