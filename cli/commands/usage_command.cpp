/*
 * Fetches usage for the requested number of days and prints it as JSON or as a text report; both
 * forms are written from the parsed days, so the JSON is not a copy of the reply's text, and a
 * failed request or reading returns before anything is printed.
 */
#include <string>

#include "cli/api/api_client.h"
#include "cli/api/pretty_json.h"
#include "cli/api/reply_readers.h"
#include "cli/commands/console_output.h"
#include "cli/commands/focus_text.h"
#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_usage(UsageArgs args) {
  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  // The application decides what 0 and large counts mean.
  auto reply = api_send(*client, api_request(*client, "GET", "/v1/usage?days=" + std::to_string(args.days)));
  if (!reply) return CliError(reply.take_error());
  auto days = read_usage_reply(*reply);
  if (!days) return CliError(days.take_error());
  print_line(args.json ? write_usage_json(*days) : render_usage_report(*days));
  return 0u;
}

} // namespace pivra::cli
