/*
 * Wires the snip tools together from state that earlier steps have put into the app. One
 * SnipService goes to both the screenshot and the quick tools, so a request begun by either
 * replaces the other's.
 */
#include "app/quick/snip_tools_setup.h"

#include "app/clipboard/clipboard_records.h"
#include "app/ocr/tesseract_engines.h"
#include "app/quick/quick_commands.h"
#include "app/screenshots/screenshots.h"
#include "app/shelf/shelf_records.h"
#include "app/snip/counted_snip_requests.h"
#include "app/snip/x11_snip_selector.h"
#include "app/tools/tools_state.h"
#include "core/base/clock.h"

namespace pivra {

Status start_snip_tools(const AppHandle& app, const ShellRecords& records) {
  auto clipboard = app->states().get<ClipboardRecords>();
  auto shelf = app->states().get<ShelfRecords>();
  std::shared_ptr<ToolsState> tools = app->states().get<ToolsState>();
  // With a piece missing the step returns early and manages nothing.
  if (!clipboard || !clipboard->clipboard || !shelf || !tools) return {};
  // The callbacks hold their own `tools` pointer, so the flag they read and set outlives this
  // function.
  auto requests = std::make_shared<CountedSnipRequests>(
      tools->snip_counter(), [tools](bool on) { tools->set_snipping(on); },
      [tools] { return tools->status().snipping; });
  auto snips = std::make_shared<SnipService>(SnipService{
      clipboard->clipboard, std::make_shared<X11SnipSelector>(clipboard->clipboard), requests, steady_snip_clock()});
  app->states().manage(std::make_shared<Screenshots>(
      Screenshots{records.data_dir, records.activities, shelf->shelf, snips, now_ms, current_local_zone()}));
  // The quick tools' status becomes the result of the whole step.
  return start_quick_tools(app, snips, std::make_shared<TesseractEngines>(process_env_read));
}

} // namespace pivra
