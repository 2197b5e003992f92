// One pass of the focus tracker on a private X display with a window manager
// and another program's window in front, a focus session running and the
// default blocklist: the foreground query, the idle query, the usage step and
// the blocklist match, with the real store, settings and coach.
//   BM_SamplerOnly   the X11 sampler's two queries (the floor)
//   BM_TrackerPass   one whole pass

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/focus/focus_startup.h"
#include "app/focus/focus_tracker.h"
#include "app/focus/x11_focus_sampler.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

struct Desktop {
  test::XServer display;
  test::TestWindow window{PIVRA_TEST_X_CLIENT, display.env(), {"--window", "Notes - Editor"}};

  Desktop() {
    display.apply_to_process();
    test::wait_until([] { return X11FocusSampler().foreground().has_value(); });
  }
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

std::uint64_t steady_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void BM_SamplerOnly(benchmark::State& state) {
  desktop();
  X11FocusSampler sampler;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sampler.foreground());
    benchmark::DoNotOptimize(sampler.idle_ms());
  }
}
BENCHMARK(BM_SamplerOnly);

void BM_TrackerPass(benchmark::State& state) {
  desktop();
  TempFolder data;
  SettingsStore settings(data / "settings.json", Settings{});
  auto store = std::make_shared<ActivityStore>();
  std::shared_ptr<FocusCoach> coach = load_focus_coach(data.path(), settings, store);
  if (!coach->start_focus_session({.minutes = 240})) state.SkipWithError("no session");
  FocusTracker tracker(coach, store, settings, std::make_shared<X11FocusSampler>(), {}, steady_ms);
  for (auto _ : state) {
    if (!tracker.run_pass()) state.SkipWithError("the broadcast closed");
  }
}
BENCHMARK(BM_TrackerPass);

} // namespace
} // namespace pivra
