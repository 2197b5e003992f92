/*
 * Follows the application's event stream and prints a line for each event that passes the filter,
 * until the stream ends or fails or a write fails. read_event_stream drives the loop and calls
 * back with each event. The callback can only answer go on or stop, so the reason for a failed
 * write travels out through write_failure, which is looked at before the read's own status.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

#include <fmt/format.h>

#include "cli/api/activity_line.h"
#include "cli/api/api_client.h"
#include "cli/api/event_line.h"
#include "cli/api/event_stream.h"
#include "cli/commands/console_output.h"
#include "cli/commands/handlers.h"
#include "core/activity/activity_json.h"

namespace pivra::cli {
namespace {

std::string watch_line(const ServerEvent& event) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ActivityUpdated>) {
          return "updated  " + format_activity_line(e.activity);
        } else if constexpr (std::is_same_v<T, ActivityRemoved>) {
          return fmt::format("removed  {} ({})", e.id, display_word(e.reason));
        } else {
          // This branch takes whatever is neither updated nor removed, so a further event type
          // would compile only if it had these three fields.
          return fmt::format("clicked  {} on {} (from {})", e.action_id, e.activity_id, e.source);
        }
      },
      event);
}

} // namespace

HandlerResult run_watch(WatchArgs args) {
  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  // On standard error, so that standard output carries event lines only.
  std::fputs("Watching Pivra events (Ctrl+C to stop)\u2026\n", stderr);
  std::fflush(stderr);

  auto stream = open_event_stream(*client);
  if (!stream) return CliError(stream.take_error());
  std::optional<CliError> write_failure;
  const Status read = read_event_stream(*stream, [&](const ServerEvent& event) {
    if (args.actions && !std::holds_alternative<ActionInvoked>(event)) return EventStep::go_on;
    if (print_line(args.json ? server_event_to_json(event) : watch_line(event))) return EventStep::go_on;
    // errno must still be the one left by the failed write, so no other call may come between.
    write_failure = CliError::message(fmt::format("cannot write to standard output: {}", std::strerror(errno)));
    return EventStep::stop;
  });
  if (write_failure) return *write_failure;
  if (!read) return CliError(RequestError::other(read.error().message));
  return 0u;
}

} // namespace pivra::cli
