#include <cerrno>
#include <cstdio>
#include <cstring>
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
  for (;;) {
    auto line = stream->next_line();
    if (!line) return CliError(RequestError::other(line.error().message));
    if (!*line) return 0u;
    const auto data = event_data_of(**line);
    if (!data) continue;
    auto event = parse_event_line(*data);
    if (!event) continue;
    if (args.actions && !std::holds_alternative<ActionInvoked>(*event)) continue;
    if (!print_line(args.json ? server_event_to_json(*event) : watch_line(*event))) {
      return CliError::message(fmt::format("cannot write to standard output: {}", std::strerror(errno)));
    }
  }
}

} // namespace pivra::cli
