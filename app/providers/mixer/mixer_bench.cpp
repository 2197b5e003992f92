// The mixer's list with 20 playing programs on a private sound server, beside
// what pactl takes to list the same streams:
//   BM_MixerList                 read_mixer_snapshot over the shared connection
//   BM_PactlListSinkInputs       `pactl list sink-inputs` run as a program
// Aim: the mixer's list no slower than pactl's.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/foreground/app_display_name.h"
#include "app/foreground/process_image_path.h"
#include "app/providers/mixer/mixer.h"
#include "app/providers/sound/pulse_sound_devices.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

constexpr int kStreams = 20;

struct Sound {
  test::SoundServer server;
  std::vector<std::unique_ptr<test::ServiceProcess>> players;
  std::unique_ptr<PulseConnection> connection;
  std::unique_ptr<PulseSoundDevices> sound;

  Sound() {
    server.apply_to_process();
    connection = PulseConnection::start("bench");
    sound = std::make_unique<PulseSoundDevices>(*connection);
    for (int i = 0; i < kStreams; ++i) players.emplace_back(new test::ServiceProcess(server.play()));
    test::wait_until([&] {
      Result<std::vector<PlaybackStream>> streams = sound->playback_streams();
      return streams && streams->size() == kStreams;
    });
    installed_desktop_entries();  // read once per process, outside the timing
  }
};

Sound& sound() {
  static Sound instance;
  return instance;
}

void BM_MixerList(benchmark::State& state) {
  Sound& s = sound();
  MixerContext mixer{*s.sound, process_image_path, 0, [](std::string_view path) { return app_display_name(path); },
                     [] { return std::optional<std::uint8_t>(); }};
  for (auto _ : state) {
    Result<MixerSnapshot> snapshot = read_mixer_snapshot(mixer);
    if (!snapshot || snapshot->apps.empty()) state.SkipWithError("no streams listed");
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_MixerList)->Unit(benchmark::kMillisecond);

void BM_PactlListSinkInputs(benchmark::State& state) {
  Sound& s = sound();
  for (auto _ : state) {
    test::ChildProcess::Finished listed = s.server.pactl({"list", "sink-inputs"});
    if (listed.exit_code != 0) state.SkipWithError("pactl failed");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_PactlListSinkInputs)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pivra
