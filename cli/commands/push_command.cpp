/*
 * Creates an activity from the command's arguments: the shared fields are built first, then merged
 * with the id, source and title into one input and sent.
 */
#include "cli/api/api_client.h"
#include "cli/api/pretty_json.h"
#include "cli/commands/activity_fields.h"
#include "cli/commands/console_output.h"
#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_push(PushArgs args) {
  // Done before api_connect, so fields that cannot be built are reported without anything being
  // sent.
  auto fields = build_activity_fields(args.fields);
  if (!fields) return CliError::message(fields.error().message);

  ActivityInput input;
  input.id = std::move(args.id);
  input.source = std::move(args.source);
  input.title = std::move(args.title);
  input.subtitle = std::move(fields->subtitle);
  input.icon = std::move(fields->icon);
  input.template_ = fields->template_;
  input.state = fields->state;
  input.priority = fields->priority;
  input.progress = fields->progress;
  input.started_at = fields->started_at;
  input.ends_at = fields->ends_at;
  input.actions = std::move(fields->actions);
  input.ttl = fields->ttl;

  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto activity = api_create_activity(*client, input);
  if (!activity) return CliError(activity.take_error());

  // Without JSON only the id is printed, so a script can capture it for later commands.
  print_line(args.json ? write_activity_json(*activity) : activity->id);
  return 0u;
}

} // namespace pivra::cli
