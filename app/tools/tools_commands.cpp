/*
 * Connects the quick tools to the application. Each command handler takes its states and arguments
 * from the call, checks once for failure and then acts. start_tools starts the threads for
 * keep-awake, card presses and quiet hours, and then registers the ToolsState and ColourPicker
 * that the handlers look up. Status changes go out to the windows through tools_emitter.
 */
#include "app/tools/tools_commands.h"

#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "app/clipboard/clipboard_commands.h"
#include "app/clipboard/clipboard_records.h"
#include "app/clipboard/clipboard_text.h"
#include "app/shelf/shelf_records.h"
#include "app/shell/emit.h"
#include "app/tools/colour_picker.h"
#include "app/tools/linux_keep_awake.h"
#include "app/tools/quiet_hours.h"
#include "app/tools/tool_actions.h"
#include "app/tools/tool_cards.h"
#include "app/tools/tools_state.h"
#include "app/tools/x11_picker_desktop.h"
#include "core/base/clock.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

CommandResult start_timer(CommandCall& call) {
  auto tools = call.state<ToolsState>();
  const std::uint32_t minutes = call.whole_u32("minutes");
  // One check covers both the state lookup and the argument, so `tools` must not be used above it.
  if (call.failed()) return call.refusal();
  ActivityStore& store = tools->activities();
  // Dated by the store's clock, the same one run_tool_actions uses to judge whether the timer has
  // run out.
  upsert_tool_card(store, timer_card(timer_minutes(minutes), store.now()));
  return reply_null();
}

CommandResult start_stopwatch(CommandCall& call) {
  auto tools = call.state<ToolsState>();
  if (call.failed()) return call.refusal();
  ActivityStore& store = tools->activities();
  upsert_tool_card(store, stopwatch_card(store.now()));
  return reply_null();
}

CommandResult set_keep_awake(CommandCall& call) {
  auto tools = call.state<ToolsState>();
  const bool enabled = call.boolean("enabled");
  if (call.failed()) return call.refusal();
  return reply_json_text(tools_status_json(tools->set_keep_awake(enabled)));
}

CommandResult set_dnd(CommandCall& call) {
  auto tools = call.state<ToolsState>();
  const bool enabled = call.boolean("enabled");
  if (call.failed()) return call.refusal();
  return reply_json_text(tools_status_json(tools->apply_dnd(enabled)));
}

CommandResult get_tools(CommandCall& call) {
  auto tools = call.state<ToolsState>();
  if (call.failed()) return call.refusal();
  return reply_json_text(tools_status_json(tools->status()));
}

CommandResult pick_colour_command(CommandCall& call) {
  auto tools = call.state<ToolsState>();
  auto picker = call.state<ColourPicker>();
  if (call.failed()) return call.refusal();
  pick_colour(tools, picker, call.app().shell().native_window("island"));
  return reply_null();
}

ToolsEmitter tools_emitter(const AppHandle& app) {
  // ToolsState is given this function and the app in turn holds ToolsState, so a strong handle
  // could keep the app alive for ever. Once the app has gone, a status is dropped.
  std::weak_ptr<App> weak = app;
  return [weak](const ToolsStatus& status) {
    if (AppHandle held = weak.lock()) emit_all(*held, kToolsEvent, tools_status_json(status));
  };
}

} // namespace

void register_tools_commands(CommandTable& table) {
  table.add("start_timer", CommandKind::sync, start_timer);
  table.add("start_stopwatch", CommandKind::sync, start_stopwatch);
  table.add("set_keep_awake", CommandKind::sync, set_keep_awake);
  table.add("set_dnd", CommandKind::sync, set_dnd);
  table.add("get_tools", CommandKind::sync, get_tools);
  table.add("pick_colour", CommandKind::sync, pick_colour_command);
}

// A thread that fails to start ends the start-up with an error before the states are registered.
// Threads already running are detached and share ownership of what they use, so they don't depend
// on this function's locals.
Status start_tools(const AppHandle& app, const ShellRecords& records) {
  restore_system_cursors();
  auto keep_awake = std::make_shared<KeepAwakeChannel>();
  Status awake = start_detached_thread("pivra-keep-awake", [keep_awake] {
    // Built on the thread that uses it and living as long as run_keep_awake runs.
    LinuxKeepAwake system;
    run_keep_awake(*keep_awake, system);
  });
  if (!awake) return Error{fmt::format("{}: {}", kKeepAwakeFailed, awake.error().message)};

  auto shelf_records = app->states().get<ShelfRecords>();
  // Without shelf records the tools get a store of their own, so the shelf has to be registered
  // before this call if it is to be shared.
  auto shelf = shelf_records ? shelf_records->shelf : std::make_shared<ShelfStore>();
  auto tools = std::make_shared<ToolsState>(records.data_dir, records.activities, std::move(shelf), keep_awake,
                                            tools_emitter(app));

  // Subscribed here rather than on the thread, so a press made while the thread is still starting
  // is not missed.
  auto presses = std::make_shared<BroadcastReceiver<ServerEvent>>(records.activities->subscribe());
  Status actions = start_detached_thread("pivra-tool-actions", [presses, store = records.activities] {
    run_tool_actions(std::move(*presses), *store);
  });
  if (!actions) return Error{fmt::format("{}: {}", kToolActionsFailed, actions.error().message)};

  // Settings saves end the thread's sleep, timed or not.
  struct SaveBell {
    std::mutex lock;
    std::condition_variable rung_cv;
    // Stays set until a sleep ends, so a save made while a round is running ends the next sleep at
    // once. Several saves before that count as one.
    bool rung = false;
  };
  auto bell = std::make_shared<SaveBell>();
  on_settings_stored(records.settings, [bell] {
    {
      std::lock_guard held(bell->lock);
      bell->rung = true;
    }
    // Rung after the lock is released, so the woken thread need not wait for it.
    bell->rung_cv.notify_one();
  });
  QuietHoursClock clock{now_ms, current_local_zone(), [bell](bool timed) {
                          std::unique_lock held(bell->lock);
                          // Checked on every wake-up, so a spurious one does not start a round.
                          const auto rung = [&] { return bell->rung; };
                          if (timed) {
                            bell->rung_cv.wait_for(held, kQuietHoursPeriod, rung);
                          } else {
                            bell->rung_cv.wait(held, rung);
                          }
                          // Cleared under the same lock that sets it: a save falls either before
                          // this round, which reads the new settings, or after it and rings again.
                          bell->rung = false;
                          // The loop in run_quiet_hours therefore has no end while the program
                          // runs.
                          return true;
                        }};
  Status quiet = start_detached_thread("pivra-quiet-hours", [settings = records.settings, tools, clock] {
    run_quiet_hours(settings, *tools, clock);
  });
  if (!quiet) return Error{fmt::format("{}: {}", kQuietHoursFailed, quiet.error().message)};

  auto picker = std::make_shared<ColourPicker>();
  // A function, so the desktop is created when the picker calls it and not at start-up.
  picker->open_desktop = [] { return std::make_unique<X11PickerDesktop>(); };
  auto clipboard_records = app->states().get<ClipboardRecords>();
  // The clipboard is looked up once, now, so its records must be registered earlier. Without one
  // the tools still start, and copying a colour returns an error.
  picker->copy_text = [clipboard = clipboard_records ? clipboard_records->clipboard : nullptr](std::string_view text) -> Status {
    if (!clipboard) return Error{std::string(kNoClipboard)};
    return set_clipboard_text(*clipboard, text);
  };
  app->states().manage(picker);
  app->states().manage(tools);
  return {};
}

} // namespace pivra
