/*
 * Fetches the activity list with one GET and prints it as JSON or as a line per activity; the
 * first step that fails ends the command with its error.
 */
#include "cli/api/activity_line.h"
#include "cli/api/api_client.h"
#include "cli/api/pretty_json.h"
#include "cli/api/reply_readers.h"
#include "cli/commands/console_output.h"
#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_ls(LsArgs args) {
  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto reply = api_send(*client, api_request(*client, "GET", "/v1/activities"));
  if (!reply) return CliError(reply.take_error());
  auto activities = read_activity_list_reply(*reply);
  if (!activities) return CliError(activities.take_error());

  // Tested before the empty list, so a script asking for JSON never gets the sentence instead.
  if (args.json) {
    print_line(write_activity_list_json(*activities));
  } else if (activities->empty()) {
    print_line("No live activities.");
  } else {
    for (const auto& activity : *activities) print_line(format_activity_line(activity));
  }
  return 0u;
}

} // namespace pivra::cli
