/*
 * Creates a countdown activity from a duration and optional label words, then prints its id. The
 * duration is parsed before connecting, so a bad one fails without any request. Nothing here waits
 * for the timer to run out: the activity carries the moment at which it ends.
 */
#include <fmt/format.h>

#include "cli/api/api_client.h"
#include "cli/commands/console_output.h"
#include "cli/commands/handlers.h"
#include "core/base/clock.h"
#include "core/duration/duration.h"

namespace pivra::cli {
namespace {

std::string timer_label(const std::vector<std::string>& words) {
  if (words.empty()) return "Timer";
  std::string label = words.front();
  for (std::size_t i = 1; i < words.size(); ++i) {
    label += ' ';
    label += words[i];
  }
  return label;
}

} // namespace

HandlerResult run_timer(TimerArgs args) {
  auto length = parse_duration(args.duration);
  if (!length) return CliError::message(length.error().message);
  const std::string label = timer_label(args.label);

  ActivityInput input;
  input.title = label;
  input.source = "cli";
  input.icon = "builtin:timer";
  input.template_ = ActivityTemplate::countdown;
  // The end is an absolute time in milliseconds: a five-minute length adds 300000 to the current
  // time.
  input.ends_at = now_ms() + *length;

  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto activity = api_create_activity(*client, input);
  if (!activity) return CliError(activity.take_error());

  print_line(fmt::format("Timer '{}' set for {} (id {})", label, format_duration(*length), activity->id));
  return 0u;
}

} // namespace pivra::cli
