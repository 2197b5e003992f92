/*
 * Takes a page's JSON message through parsing, optional tracing and the page check, then splits on
 * the command's name. Shell commands pass the policy and run at once, their result going straight
 * to the reply; other names go to the command table, whose handler is given the reply to answer
 * with.
 */
#include "app/shell/page_calls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "app/shell/window_size_limit.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kBadMessage = "the page sent a message the application cannot read";

bool is_shell_command(std::string_view name) { return name.find(':') != std::string_view::npos; }

} // namespace

PageCalls::PageCalls(AppHandle app, std::shared_ptr<const CommandTable> table, ShellCommandPolicy policy)
    : app_(std::move(app)), table_(std::move(table)), policy_(std::move(policy)) {}

void PageCalls::page_loading(std::string_view window) { app_->events().page_reset(window); }

void PageCalls::handle(const std::string& window, bool local_page, std::string_view message_json, ReplySink reply) {
  // With exceptions off, broken JSON comes back as a discarded value. The tests below run in this
  // order because indexing "cmd" on a value that is not an object would throw.
  Json message = Json::parse(message_json, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    reply(command_failed(std::string(kBadMessage)));
    return;
  }
  std::string name = message["cmd"].get<std::string>();
  // Missing args become an empty object, but args of another type, such as an array, pass through
  // unchanged.
  Json args = message.contains("args") ? message["args"] : Json::object();

  // Wrapping comes before the permission checks so that refusals are traced too; unreadable
  // messages have already been answered and leave no line.
  if (trace_) {
    reply = [trace = trace_, inner = std::move(reply), name, window](CommandResult result) {
      trace(fmt::format("command {} from {}: {}", name, window, result.ok() ? "replied" : "refused"));
      inner(std::move(result));
    };
  }

  // This covers both kinds of command, so the policy below is only consulted for local pages.
  if (!local_page) {
    reply(command_failed(fmt::format("command \"{}\" is not allowed for this page", name)));
    return;
  }
  if (is_shell_command(name)) {
    // An empty policy refuses every shell command; calling it would throw.
    if (!policy_ || !policy_(name, window, local_page)) {
      reply(command_failed(fmt::format("command \"{}\" is not allowed for this page", name)));
      return;
    }
    reply(run_shell_command(window, name, args));
    return;
  }
  // The reply is passed without being moved, since a false return means no handler took the call
  // and it must be answered here.
  if (!invoke_handler(app_, *table_, name, std::move(args), window, reply)) {
    reply(command_failed(command_not_found(name)));
  }
}

CommandResult PageCalls::run_shell_command(const std::string& window, const std::string& name, const Json& args) {
  CommandCall call(app_, name, args, window);
  if (name == "event:listen" || name == "event:unlisten") {
    std::string event = call.text("event");
    if (call.failed()) return call.refusal();
    if (name == "event:listen") {
      app_->events().page_listen(window, event);
    } else {
      app_->events().page_unlisten(window, event);
    }
    return reply_null();
  }
  if (name == "event:emit" || name == "event:emit_to") {
    // Only event:emit_to reads a target, so event:emit is not refused for lacking one.
    std::string target = name == "event:emit_to" ? call.text("target") : std::string();
    std::string event = call.text("event");
    if (call.failed()) return call.refusal();
    if (event.empty()) return command_failed(argument_refusal(name, "event", "expected an event name"));
    // The payload as the page sent it; none is null.
    std::string payload = args.is_object() && args.contains("payload") ? args["payload"].dump() : "null";
    if (name == "event:emit") {
      app_->events().emit_all(event, std::move(payload));
    } else {
      app_->events().emit_to(target, event, std::move(payload));
    }
    return reply_null();
  }
  if (name == "window:set_size") {
    double width = call.number("width");
    double height = call.number("height");
    if (call.failed()) return call.refusal();
    // The limit is looked up on each call, so it follows the current monitors; a refusal returns
    // before the window is touched.
    if (auto refused = refuse_window_size(name, width, height, window_size_limit(app_->shell(), window), 1)) {
      return *refused;
    }
    app_->shell().set_window_size(window, width, height);
    return reply_null();
  }
  if (name == "window:hide") {
    app_->shell().window_op(window, WindowOp::hide);
    return reply_null();
  }
  if (name == "window:close") {
    app_->shell().window_op(window, WindowOp::close);
    return reply_null();
  }
  // Reached by a name with a colon that the policy allowed but no branch above matches.
  return command_failed(command_not_found(name));
}

} // namespace pivra
