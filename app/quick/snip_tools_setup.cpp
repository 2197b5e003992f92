#include "app/quick/snip_tools_setup.h"

#include "app/ocr/tesseract_engines.h"
#include "app/quick/quick_commands.h"
#include "app/screenshots/screenshots.h"
#include "app/snip/counted_snip_requests.h"
#include "app/snip/x11_snip_selector.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

// Until the small tools' record keeps them: the counter and a flag nobody shows.
struct StandInTools {
  std::atomic<std::uint64_t> counter{0};
  std::atomic<bool> snipping{false};
};

} // namespace

Status start_snip_tools(const AppHandle& app, const SetupRecord&) {
  auto state = app->states().get<AppState>();
  if (!state || !state->clipboard) return {};
  auto tools = std::make_shared<StandInTools>();
  auto requests = std::make_shared<CountedSnipRequests>(
      tools->counter, [tools](bool on) { tools->snipping = on; }, [tools] { return tools->snipping.load(); });
  auto snips = std::make_shared<SnipService>(SnipService{
      state->clipboard, std::make_shared<X11SnipSelector>(state->clipboard), requests, steady_snip_clock()});
  app->states().manage(std::make_shared<Screenshots>(
      Screenshots{state->data_dir, state->activities, state->shelf, snips, now_ms, current_local_zone()}));
  return start_quick_tools(app, snips, std::make_shared<TesseractEngines>(process_env_read));
}

} // namespace pivra
