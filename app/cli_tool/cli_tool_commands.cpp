#include "app/cli_tool/cli_tool_commands.h"

#include "app/cli_tool/cli_on_path.h"

namespace pivra {

void register_cli_tool_commands(CommandTable& table, CliExeFinder cli_exe_path) {
  // Both look at files in the home folder: they run on their queue, off the windowing thread.
  table.add_queued("get_cli_status", "command-line tool", [cli_exe_path](CommandCall&) {
    return reply_value(cli_status_json(read_cli_status(cli_exe_path(), user_home_folder())));
  });
  table.add_queued("set_cli_on_path", "command-line tool", [cli_exe_path](CommandCall& call) {
    const bool enabled = call.boolean("enabled");
    if (call.failed()) return call.refusal();
    Result<CliStatus> status = set_cli_on_path_impl(enabled, cli_exe_path(), user_home_folder());
    if (!status) return command_failed(status.error().message);
    return reply_value(cli_status_json(*status));
  });
}

} // namespace pivra
