/*
 * Reads the words first, so that wrong ones end in a usage error before any connection is
 * attempted, then stops, shows or starts a session through the API and prints the status that
 * comes back.
 */
#include "cli/api/api_client.h"
#include "cli/commands/console_output.h"
#include "cli/commands/focus_text.h"
#include "cli/commands/handlers.h"
#include "core/base/clock.h"

namespace pivra::cli {

HandlerResult run_focus(FocusArgs args) {
  // Words that cannot be read are a usage error, whether or not the application runs.
  Result<FocusWords> words = read_focus_words(args.args);
  if (!words) return CliError::usage("focus", "args", words.error().message);
  auto client = api_connect();
  if (!client) return CliError(client.take_error());

  if (std::holds_alternative<FocusStop>(*words)) {
    // Fetched before the stop, because render_focus_stopped needs the kind, label and start time
    // of the session being ended.
    auto before = api_get_focus(*client);
    if (!before) return CliError(before.take_error());
    auto after = api_stop_focus(*client);
    if (!after) return CliError(after.take_error());
    print_line(render_focus_stopped(before->session, *after, now_ms()));
    return 0u;
  }
  Result<FocusStatus, RequestError> status = std::holds_alternative<FocusShow>(*words)
                                                 ? api_get_focus(*client)
                                                 : api_start_focus(*client, std::get<FocusStartRequest>(*words));
  if (!status) return CliError(status.take_error());
  print_line(render_focus_status(*status, now_ms()));
  return 0u;
}

} // namespace pivra::cli
