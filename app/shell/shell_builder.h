#pragma once
// What the windowing platform is built with: the facilities, the managed
// states, the command table and the hooks, registered in order before the
// event loop starts. The platform layer (app/platform) runs the result.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/command_table.h"
#include "core/base/result.h"

namespace pivra {

// A window event the handler may act on; for a close request it can keep the
// window open by setting `prevent_close`.
struct WindowEvent {
  enum class Kind { close_requested, focus_changed };
  Kind kind = Kind::close_requested;
  std::string label;
  bool focused = false;        // focus_changed: the new state
  bool prevent_close = false;  // close_requested: set to keep the window
};

// The event loop is about to end; the process exits with `code` afterwards.
struct RunEvent {
  enum class Kind { exit };
  Kind kind = Kind::exit;
  int code = 0;
};

using SecondStartHandler = std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd)>;
// Runs once on the windowing thread when the loop has started and the windows
// exist, before any command or window event; an error ends the program.
using SetupHook = std::function<Status(const AppHandle& app)>;
using WindowEventHandler = std::function<void(App& app, WindowEvent& event)>;
using RunEventHandler = std::function<void(App& app, const RunEvent& event)>;

struct ShellConfig {
  SecondStartHandler second_start;  // empty: no single-instance facility
  bool opener = false;
  std::vector<std::function<void(ManagedStates&)>> states;
  std::shared_ptr<const CommandTable> commands = std::make_shared<CommandTable>();
  SetupHook setup;
  WindowEventHandler on_window_event;
};

class ShellBuilder {
 public:
  ShellBuilder& single_instance(SecondStartHandler handler) {
    config_.second_start = std::move(handler);
    return *this;
  }
  // Links and files open with the desktop's default handlers.
  ShellBuilder& opener() {
    config_.opener = true;
    return *this;
  }
  template <class T>
  ShellBuilder& manage(std::shared_ptr<T> record) {
    config_.states.push_back([record](ManagedStates& states) { states.manage<T>(record); });
    return *this;
  }
  // Records put in the table by `fill`, in the order of the calls.
  ShellBuilder& manage_with(std::function<void(ManagedStates&)> fill) {
    config_.states.push_back(std::move(fill));
    return *this;
  }
  ShellBuilder& invoke_handler(CommandTable table) {
    config_.commands = std::make_shared<const CommandTable>(std::move(table));
    return *this;
  }
  ShellBuilder& setup(SetupHook hook) {
    config_.setup = std::move(hook);
    return *this;
  }
  ShellBuilder& on_window_event(WindowEventHandler handler) {
    config_.on_window_event = std::move(handler);
    return *this;
  }

  ShellConfig build() && { return std::move(config_); }

 private:
  ShellConfig config_;
};

} // namespace pivra
