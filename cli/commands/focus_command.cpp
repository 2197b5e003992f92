#include "cli/api/api_client.h"
#include "cli/commands/console_output.h"
#include "cli/commands/focus_text.h"
#include "cli/commands/handlers.h"
#include "core/base/clock.h"

namespace pivra::cli {

HandlerResult run_focus(FocusArgs args) {
  // Without the application the words are not even looked at.
  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  Result<FocusWords> words = read_focus_words(args.args);
  if (!words) return CliError::message(words.error().message);

  Result<FocusStatus, RequestError> status = std::visit(
      [&](const auto& asked) -> Result<FocusStatus, RequestError> {
        using Asked = std::decay_t<decltype(asked)>;
        if constexpr (std::is_same_v<Asked, FocusStop>) return api_stop_focus(*client);
        else if constexpr (std::is_same_v<Asked, FocusShow>) return api_get_focus(*client);
        else return api_start_focus(*client, asked);
      },
      *words);
  if (!status) return CliError(status.take_error());
  print_line(render_focus_status(*status, now_ms()));
  return 0u;
}

} // namespace pivra::cli
