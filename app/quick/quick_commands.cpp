/*
 * Connects the screen readers and the QR panel to the application. Set-up builds one QuickState
 * and registers it with the application's states; the command handlers fetch that record on each
 * call. A handler that cannot get it answers with the call's refusal before touching anything.
 */
#include "app/quick/quick_commands.h"

#include "app/quick/qr_from_clipboard.h"
#include "app/quick/quick_actions.h"
#include "app/quick/snip_readers.h"
#include "app/shell/emit.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

CommandResult get_quick_tools(CommandCall& call) {
  auto quick = call.state<QuickState>();
  // `quick` may be used only after this check.
  if (call.failed()) return call.refusal();
  return reply_json_text(quick_status_json(quick->status()));
}

// Both screen commands share this body and differ only in `scan`. The null reply carries no text
// or error from the reader.
CommandResult start_reader(CommandCall& call, bool scan) {
  auto quick = call.state<QuickState>();
  if (call.failed()) return call.refusal();
  start_snip_reader(quick, scan);
  return reply_null();
}

CommandResult qr_scan_screen(CommandCall& call) { return start_reader(call, true); }
CommandResult text_from_screen(CommandCall& call) { return start_reader(call, false); }

CommandResult qr_from_clipboard_command(CommandCall& call) {
  auto quick = call.state<QuickState>();
  if (call.failed()) return call.refusal();
  Result<QrReply> reply = qr_from_clipboard(*quick->snips().clipboard);
  // The error's message is the sentence the panel shows.
  if (!reply) return command_failed(reply.error().message);
  return reply_json_text(qr_reply_json(*reply));
}

} // namespace

void register_quick_commands(CommandTable& table) {
  table.add("get_quick_tools", CommandKind::sync, get_quick_tools);
  table.add("qr_scan_screen", CommandKind::sync, qr_scan_screen);
  table.add("text_from_screen", CommandKind::sync, text_from_screen);
  // The clipboard's owner may take a moment to answer: off the windowing thread.
  table.add_queued("qr_from_clipboard", "qr code", qr_from_clipboard_command);
}

Status start_quick_tools(const AppHandle& app, std::shared_ptr<SnipService> snips,
                         std::shared_ptr<TextEngines> engines) {
  auto state = app->states().get<ShellRecords>();
  // Without the shell's records nothing is built or registered, yet set-up still counts as
  // successful.
  if (!state) return {};
  // The application holds the record, and the record holds this callback, so a strong handle here
  // would make a cycle. Once the application is gone, events are dropped.
  std::weak_ptr<App> weak = app;
  auto quick = std::make_shared<QuickState>(state->data_dir, state->activities, *snips, std::move(engines),
                                            [weak](std::string_view event, std::string payload) {
                                              if (AppHandle held = weak.lock()) emit_all(*held, event, std::move(payload));
                                            });
  app->states().manage(quick);
  // Subscribing happens here, before the thread starts, so it does not depend on when the thread
  // first runs. The shared_ptr lets the lambda be copied without copying the receiver.
  auto presses = std::make_shared<BroadcastReceiver<ServerEvent>>(state->activities->subscribe());
  // Without this thread only "Copy text" on screenshot cards is lost; set-up goes on.
  (void)start_detached_thread("pivra-quick-actions",
                              [presses, quick] { run_quick_actions(std::move(*presses), quick); });
  return {};
}

} // namespace pivra
