/*
 * Checks the mixer against a sound system held in memory and a backlight tree in a temporary
 * folder, so no sound server or screen is needed. The Mixer fixture joins the fake devices, a
 * table of process paths and fixed answers into one context. Each mixer test puts streams into the
 * fake, calls the mixer by row id and then compares the rows or the fake's log of changes. The
 * backlight test writes device files, reads a percentage back and records what would be set.
 */
#include "app/providers/mixer/mixer.h"

#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "app/providers/mixer/backlight.h"
#include "app/providers/sound/fake_sound_devices.h"
#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

// Given to the context as the program's own process id. An ordinary stream with this pid is
// expected to be left out of the rows, while its event sound still counts.
constexpr std::uint32_t kOwnPid = 4242;

PlaybackStream stream(std::uint32_t index, std::uint32_t pid, std::string binary, float volume, bool muted = false,
                      bool corked = false) {
  PlaybackStream s;
  s.index = index;
  s.pid = pid;
  s.binary = std::move(binary);
  s.volume = volume;
  s.muted = muted;
  s.corked = corked;
  return s;
}

// The context comes last because its initialisers use the two members above it: it is bound to
// sound, and its look-up captures this to reach programs. A test can therefore change either one
// after construction and the mixer sees the change.
struct Mixer {
  test::FakeSoundDevices sound;
  std::map<std::uint32_t, std::string> programs = {
      {100, "/usr/lib/firefox-esr/firefox-esr"}, {200, "/usr/bin/mpv"}, {300, "/usr/bin/Audacious"},
      {kOwnPid, "/opt/pivra/pivra_app"}};
  MixerContext mixer{sound,
                     [this](std::uint32_t pid) -> std::optional<std::string> {
                       auto found = programs.find(pid);
                       // Pids 900 and 901 take this path. Without a program path their rows are
                       // expected to use "pid:" and the number as id.
                       if (found == programs.end()) return std::nullopt;
                       return found->second;
                     },
                     kOwnPid,
                     [](std::string_view path) { return "name of " + std::string(path); },
                     [] { return std::optional<std::uint8_t>(40); }};
};

TEST(Mixer, StreamsOfOneProgramMergeIntoOneRow) {
  Mixer m;
  PlaybackStream system = stream(1, kOwnPid, "pivra_app", 0.3f);
  // Moves the stream out of the program's own, hidden group into the shared "system" row, even
  // though its pid is kOwnPid.
  system.event_sound = true;
  PlaybackStream unnamed = stream(7, 900, "", 0.1f, false, true);
  unnamed.name = "  Game  ";
  PlaybackStream resource = stream(8, 901, "", 0.1f, false, true);
  resource.name = "@icon-name";
  PlaybackStream elsewhere = stream(9, 100, "chrome", 0.2f, false, true);  // pid of another namespace
  m.sound.streams = {stream(2, 100, "firefox-esr", 0.4f, true),
                     stream(3, 100, "firefox-esr", 0.9f, false, true),
                     stream(4, 200, "mpv", 2.0f, true, true),
                     stream(5, 200, "mpv", std::numeric_limits<float>::quiet_NaN(), true, true),
                     stream(6, kOwnPid, "pivra_app", 0.5f),
                     system,
                     unnamed,
                     resource,
                     elsewhere,
                     stream(10, 300, "Audacious", -1.0f)};
  Result<MixerSnapshot> snapshot = read_mixer_snapshot(m.mixer);
  ASSERT_TRUE(snapshot);
  // Firefox has 0.4 muted and playing plus 0.9 audible and corked: the row takes the loudest
  // volume, is muted only if all its streams are, and active if one is not corked. For mpv, 2.0
  // and NaN give 1.0; for Audacious, -1.0 gives 0.0. Ids are lower case, while names come from the
  // path as spelled. Pid 100 with the binary "chrome" contradicts the path found for it, so that
  // stream gets a row of its own instead of joining Firefox.
  EXPECT_EQ(snapshot->apps,
            (std::vector<MixerApp>{
                {"/usr/bin/audacious", "name of /usr/bin/Audacious", 0.0f, false, true},
                {"/usr/lib/firefox-esr/firefox-esr", "name of /usr/lib/firefox-esr/firefox-esr", 0.9f, false, true},
                {"system", "System sounds", 0.3f, false, true},
                {"pid:900", "Game", 0.1f, false, false},
                {"/usr/bin/mpv", "name of /usr/bin/mpv", 1.0f, true, false},
                {"pid:100", "Unknown app", 0.2f, false, false},
                {"pid:901", "Unknown app", 0.1f, false, false},
            }));
  EXPECT_EQ(snapshot->brightness, 40);
  // 0.7f must be written as 0.7, not as its longer binary value, and a whole volume keeps its
  // decimal, as in 1.0 below. A missing brightness becomes null.
  EXPECT_EQ(write_mixer_snapshot(MixerSnapshot{{{"a", "A", 0.7f, true, false}}, std::nullopt}),
            R"({"apps":[{"id":"a","name":"A","volume":0.7,"muted":true,"active":false}],"brightness":null})");
  EXPECT_EQ(write_mixer_snapshot(MixerSnapshot{{{"b", "B", 1.0f, false, true}}, 100}),
            R"({"apps":[{"id":"b","name":"B","volume":1.0,"muted":false,"active":true}],"brightness":100})");

  // Without a playback device the whole snapshot is an error, not an empty list of apps.
  m.sound.playback.reset();
  EXPECT_EQ(read_mixer_snapshot(m.mixer).error().message, "No playback device");
}

TEST(Mixer, RowsSortActiveFirstThenByNameWithoutCaseThenById) {
  std::vector<MixerApp> rows = {{"3", "Beta", 0, false, false}, {"2", "beta", 0, false, true},
                                {"1", "Beta", 0, false, true}, {"4", "alpha", 0, false, true},
                                {"5", "Zed", 0, false, false}};
  // "Beta" and "beta" tie when case is ignored. The input has id 2 before id 1 and the sort is
  // stable, so getting 1 first proves that the id is compared too.
  std::stable_sort(rows.begin(), rows.end(), compare_mixer_apps);
  std::vector<std::string> ids;
  for (const MixerApp& row : rows) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"4", "1", "2", "3", "5"}));
}

TEST(Mixer, VolumesAreClampedAndAboveZeroUnmute) {
  const struct {
    float volume;
    // The exact log expected from the fake, in order: all volumes first, then the unmutes. Levels
    // carry six decimals because the fake formats them with std::to_string.
    std::vector<std::string> changes;
  } cases[] = {
      {1.5f, {"volume 2 1.000000", "volume 3 1.000000", "unmute 2", "unmute 3"}},
      {-0.2f, {"volume 2 0.000000", "volume 3 0.000000"}},
      {0.0f, {"volume 2 0.000000", "volume 3 0.000000"}},
      {0.25f, {"volume 2 0.250000", "volume 3 0.250000", "unmute 2", "unmute 3"}},
  };
  for (const auto& c : cases) {
    Mixer m;
    // Both Firefox streams start muted, so a missing unmute shows in the log. The mpv stream must
    // not appear there at all.
    m.sound.streams = {stream(2, 100, "firefox-esr", 0.4f, true), stream(3, 100, "firefox-esr", 0.9f, true),
                       stream(4, 200, "mpv", 0.5f, true)};
    EXPECT_TRUE(set_app_volume(m.mixer, "/usr/lib/firefox-esr/firefox-esr", c.volume).ok()) << c.volume;
    EXPECT_EQ(m.sound.changes, c.changes) << c.volume;
  }
  Mixer m;
  m.sound.streams = {stream(2, 100, "firefox-esr", 0.4f), stream(3, 100, "firefox-esr", 0.9f)};
  // A volume that is not finite is refused instead of clamped. The log check further down, which
  // finds only "mute 3", also proves that these calls changed nothing.
  EXPECT_EQ(set_app_volume(m.mixer, "/usr/lib/firefox-esr/firefox-esr", NAN).error().message, "invalid volume");
  EXPECT_EQ(set_app_volume(m.mixer, "/usr/lib/firefox-esr/firefox-esr", INFINITY).error().message, "invalid volume");
  // No stream of mpv is in the list, so the row id matches nothing, as when an app stops playing
  // while its row is still on show.
  EXPECT_EQ(set_app_muted(m.mixer, "/usr/bin/mpv", true).error().message,
            "That app has no sound on this device any more");
  // One stream failing: the others still change; the failure is the answer.
  m.sound.stream_failures[2] = "No such entity";
  EXPECT_EQ(set_app_muted(m.mixer, "/usr/lib/firefox-esr/firefox-esr", true).error().message, "No such entity");
  EXPECT_EQ(m.sound.changes, std::vector<std::string>{"mute 3"});
  m.sound.playback.reset();
  EXPECT_EQ(set_app_muted(m.mixer, "system", true).error().message, "No playback device");
}

// A backlight device folder: its files as given (none: absent).
void backlight(const std::filesystem::path& folder, const std::string& name, std::optional<std::string> type,
               std::optional<std::string> brightness, std::optional<std::string> max) {
  // Succeeds when the folder already exists, so a second call for the same name rewrites the files
  // it is given and leaves the others alone.
  std::filesystem::create_directories(folder / name);
  if (type) write_test_file(folder / name / "type", *type);
  if (brightness) write_test_file(folder / name / "brightness", *brightness);
  if (max) write_test_file(folder / name / "max_brightness", *max);
}

TEST(Backlight, ReadsTheBestDeviceAndSetsAShareOfItsMaximum) {
  TempFolder sys;
  const std::filesystem::path folder = sys / "class" / "backlight";
  // The folder does not exist yet, which reads as no brightness, not as an error.
  EXPECT_EQ(read_backlight_percent(folder), std::nullopt);
  backlight(folder, "acpi_video0", "firmware\n", "junk", "100");
  backlight(folder, "amdgpu_bl0", "raw\n", "60\n", "200\n");
  backlight(folder, "intel_backlight", "platform\n", "150\n", "100\n");
  // The firmware device cannot be read: the platform one (150 of 100 reads 100).
  EXPECT_EQ(read_backlight_percent(folder), 100);
  // A maximum of 0 allows no percentage, so this device drops out too. The raw one gives 60 of
  // 200, which is 30.
  backlight(folder, "intel_backlight", "platform\n", "1\n", "0\n");
  EXPECT_EQ(read_backlight_percent(folder), 30);  // only the raw one is left

  std::vector<std::pair<std::string, std::uint32_t>> set;
  // Stands in for the real setter and keeps the device and raw value of each call. With a maximum
  // of 200, 50 percent becomes 100, 200 percent is held at 100 and becomes 200, and 0 stays 0.
  BrightnessSetter record = [&](const std::string& device, std::uint32_t value) {
    set.emplace_back(device, value);
    return Status{};
  };
  EXPECT_TRUE(set_screen_brightness(50, folder, record).ok());
  EXPECT_TRUE(set_screen_brightness(200, folder, record).ok());
  EXPECT_TRUE(set_screen_brightness(0, folder, record).ok());
  EXPECT_EQ(set, (std::vector<std::pair<std::string, std::uint32_t>>{
                     {"amdgpu_bl0", 100}, {"amdgpu_bl0", 200}, {"amdgpu_bl0", 0}}));

  std::filesystem::remove_all(folder / "amdgpu_bl0");
  EXPECT_EQ(read_backlight_percent(folder), std::nullopt);
  EXPECT_EQ(set_screen_brightness(50, folder, record).error().message,
            "This screen's brightness can't be changed by apps");
}

} // namespace
} // namespace pivra
