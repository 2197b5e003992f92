#include "app/shell/dispatch.h"

#include <exception>
#include <optional>

#include <fmt/format.h>

#include "app/shell/serial_calls.h"
#include "app/shell/window_thread_call.h"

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
// the runtime's pool or to the serial queue) and posts the reply back to it.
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

// A synchronous command that arrives while serial ones are still out takes
// its turn on their queue: there it waits until the windowing thread has run
// it, so that the serial commands after it wait too.
void run_sync_in_turn(const AppHandle& app, const CommandRow& row, const std::string& name,
                      nlohmann::ordered_json args, const std::string& window, ReplySink reply) {
  SerialCalls& serial = serial_calls(*app);
  ++serial.pending;
  serial.post([weak_app = std::weak_ptr<App>(app), handler = row.handler, name, args = std::move(args), window,
               reply = std::move(reply)]() mutable {
    AppHandle app = weak_app.lock();
    if (!app) return;
    call_on_window_thread<bool>(*app, [&] {
      CommandCall call(app, name, std::move(args), window);
      reply(run_guarded(handler, call));
      --serial_calls(*app).pending;
      return true;
    });
    // The strong reference goes back to the windowing thread (once the
    // event loop has ended it is simply kept).
    WindowShell& shell = app->shell();
    shell.post([app = std::move(app)] {});
  });
}

} // namespace

std::string command_not_found(std::string_view name) { return fmt::format("command \"{}\" not found", name); }

// Synchronous and serial commands together run in the order they arrive: a
// synchronous command that arrives while serial ones are still out waits its
// turn on their queue and then runs on the windowing thread, so it replies
// after them too.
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
    std::shared_ptr<SerialCalls> serial = app->states().get<SerialCalls>();
    if (serial && serial->pending > 0) {
      run_sync_in_turn(app, *row, name, std::move(args), window, std::move(reply));
      return true;
    }
    CommandCall call(app, name, std::move(args), window);
    reply(run_guarded(row->handler, call));
    return true;
  }

  if (row->kind == CommandKind::serial) {
    SerialCalls& serial = serial_calls(*app);
    ++serial.pending;
    ReplySink counted = [weak_app = std::weak_ptr<App>(app), reply = std::move(reply)](CommandResult result) {
      if (AppHandle held = weak_app.lock()) --serial_calls(*held).pending;
      reply(std::move(result));
    };
    run_off_window_thread(app, *row, name, std::move(args), window, std::move(counted),
                          [&serial](std::function<void()> task) { serial.post(std::move(task)); });
    return true;
  }

  run_off_window_thread(app, *row, name, std::move(args), window, std::move(reply),
                        [&app](std::function<void()> task) { app->runtime().spawn_blocking(std::move(task)); });
  return true;
}

} // namespace pivra
