// What the focus coach pays every second, on a private X display with a
// window manager and another program's window in front:
//   BM_ActiveWindowRead            one bare _NET_ACTIVE_WINDOW read (the floor)
//   BM_ForegroundAppAndDisplayName foreground_app plus app_display_name
// Both run on the same thread, so on the same XCB connection.

#include <benchmark/benchmark.h>

#include "app/foreground/app_display_name.h"
#include "app/foreground/foreground_app.h"
#include "app/platform/xcb_connection.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

struct Desktop {
  test::XServer display;
  test::TestWindow window{PIVRA_TEST_X_CLIENT, display.env(), {"--window", "Benchmark window"}};

  Desktop() {
    display.apply_to_process();
    test::wait_until([] { return foreground_app().has_value(); });
    installed_desktop_entries();  // read once per process, outside the timing
  }
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

void BM_ActiveWindowRead(benchmark::State& state) {
  desktop();
  XcbConnection* x = thread_xcb_connection();
  for (auto _ : state) benchmark::DoNotOptimize(read_active_window(*x));
}
BENCHMARK(BM_ActiveWindowRead);

void BM_ForegroundAppAndDisplayName(benchmark::State& state) {
  desktop();
  for (auto _ : state) {
    std::optional<ForegroundApp> app = foreground_app();
    if (!app) {
      state.SkipWithError("no application in front");
      break;
    }
    benchmark::DoNotOptimize(app_display_name(app->exe));
  }
}
BENCHMARK(BM_ForegroundAppAndDisplayName);

} // namespace
} // namespace pivra
