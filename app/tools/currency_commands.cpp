/*
 * Binds two calculator actions to the command table: one replies with currency rates as JSON, the
 * other puts a text on the clipboard. Each handler first draws its state and arguments from the
 * call, then asks call.failed(), and only after that uses the state pointer. Errors from the
 * layers below are passed on as the command's own failure message.
 */
#include "app/tools/currency_commands.h"

#include "app/clipboard/clipboard_commands.h"
#include "app/clipboard/clipboard_records.h"
#include "app/clipboard/clipboard_text.h"
#include "app/shell/shell_records.h"
#include "app/tools/load_or_fetch_rates.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Runs on the runtime's pool for blocking work: a fetch may take 15 s.
CommandResult calc_rates(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  if (!snapshot_settings(state->settings).calc.currency) return command_failed(std::string(kCurrencyOff));
  std::shared_ptr<RatesSource> source = call.app().states().get<RatesSource>();
  Result<Rates> rates = load_or_fetch_rates(state->data_dir, source ? *source : default_rates_source());
  if (!rates) return command_failed(rates.error().message);
  return reply_json_text(rates_to_json(*rates));
}

// Off the windowing thread: putting text on the clipboard waits for the X server.
CommandResult calc_copy(CommandCall& call) {
  auto state = call.state<ClipboardRecords>();
  const std::string text = call.text("text");
  if (call.failed()) return call.refusal();
  // The cut comes before the blank test, so 200 spaces followed by "x" are refused instead of
  // being copied as blanks. The result is a view into text, which must stay alive until the
  // clipboard call returns.
  const std::string_view kept = cut_to_code_points(text, kCalcCopyCharacters);
  if (is_blank(kept)) return command_failed(std::string(kNothingToCopy));
  if (!state->clipboard) return command_failed(std::string(kNoClipboard));
  Status done = set_clipboard_text(*state->clipboard, kept);
  if (!done) return command_failed(done.error().message);
  return reply_null();
}

} // namespace

void register_currency_commands(CommandTable& table) {
  table.add("calc_rates", CommandKind::async, calc_rates);
  table.add_queued("calc_copy", "calculator", calc_copy);
}

} // namespace pivra
