#pragma once
// Everything a page sends through the bridge: the application's native
// commands (dispatched through the command table) and the shell's own
// commands for events and the page's window. Every message is answered
// exactly once, refusals included.
//
// The shell's own commands: event:listen and event:unlisten {event};
// event:emit {event, payload} to every window's page and the in-process
// listeners, event:emit_to {target, event, payload} to the page of the
// window labelled `target` only (a payload left out is null);
// window:set_size {width, height} in logical pixels, each from 1 to what
// the monitors span; window:hide and window:close.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/shell/app.h"
#include "app/shell/command_table.h"
#include "app/shell/dispatch.h"

namespace pivra {

// Whether a page may call one of the shell's own commands ("window:hide");
// given the command, the window's label and whether the page was served by
// the application itself.
using ShellCommandPolicy = std::function<bool(std::string_view command, std::string_view window, bool local_page)>;

class PageCalls {
 public:
  PageCalls(AppHandle app, std::shared_ptr<const CommandTable> table, ShellCommandPolicy policy);

  // Windowing thread. `message_json` is {"cmd": name, "args": object}.
  // `reply` runs exactly once, on the windowing thread.
  void handle(const std::string& window, bool local_page, std::string_view message_json, ReplySink reply);

  // The window's page starts loading: its event listeners are gone.
  void page_loading(std::string_view window);

  // Receives one line per answered call ("command get_settings from island:
  // replied"), for diagnostics.
  void set_trace(std::function<void(const std::string& line)> trace) { trace_ = std::move(trace); }

 private:
  CommandResult run_shell_command(const std::string& window, const std::string& name,
                                  const nlohmann::ordered_json& args);

  AppHandle app_;
  std::shared_ptr<const CommandTable> table_;
  ShellCommandPolicy policy_;
  std::function<void(const std::string&)> trace_;
};

} // namespace pivra
