/*
 * Runs the mixer commands through the shell's command handler, from JSON arguments to the JSON or
 * error text of the reply. The sound system, the backlight folder and the brightness setter are
 * replaced by ones the test can inspect, so a case can check both the reply and what reached the
 * device. A new Commands gives a case an untouched set of these.
 */
#include "app/providers/mixer/mixer_commands.h"

#include <limits>

#include <gtest/gtest.h>

#include "app/providers/sound/fake_sound_devices.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

// The mixer refers to sound and the setter captures this object, so a Commands must stay where it
// was built.
struct Commands {
  test::FakeApp fake;
  test::FakeSoundDevices sound;
  TempFolder sys;
  std::vector<std::uint32_t> brightness_set;
  CommandTable table;

  Commands() {
    // The process lookup finds nothing, so streams get "pid:<n>" ids. The own pid is 1, which
    // keeps the test's stream with pid 77 in the list.
    MixerContext mixer{sound, [](std::uint32_t) { return std::nullopt; }, 1, [](std::string_view p) { return std::string(p); },
                       [] { return std::optional<std::uint8_t>(); }};
    BrightnessSetter setter = [this](const std::string&, std::uint32_t value) {
      brightness_set.push_back(value);
      return Status{};
    };
    // The folder is only named here. Until a test creates it, there is no backlight to set.
    fake.app->states().manage(std::make_shared<MixerService>(MixerService{mixer, sys / "backlight", setter}));
    register_mixer_commands(table);
  }

  // The reply's JSON, or "error: <sentence>".
  std::string call(const std::string& command, nlohmann::ordered_json args) {
    std::optional<CommandResult> reply;
    invoke_handler(fake.app, table, command, std::move(args), "island", [&](CommandResult r) { reply = std::move(r); });
    // The reply may come after invoke_handler returns, so the shell is run until it has arrived.
    EXPECT_TRUE(fake.shell->run_until([&] { return reply.has_value(); }));
    if (!reply) return "no reply";
    return reply->ok() ? (*reply)->json : "error: " + reply->error().sentence;
  }
};

TEST(MixerCommands, SystemVolumeIsClampedAndAboveZeroUnmutes) {
  const struct {
    double level;
    float set;
    bool muted_after;
  } cases[] = {{1.5, 1.0f, false}, {0.3, 0.3f, false}, {0.0, 0.0f, true}, {-0.2, 0.0f, true}};
  for (const auto& c : cases) {
    Commands k;
    // Starts muted, so that an unmute, or its absence at 0 and below, can be seen.
    k.sound.playback->muted = true;
    EXPECT_EQ(k.call("set_system_volume", {{"level", c.level}}), "null") << c.level;
    EXPECT_EQ(k.sound.playback->level, c.set) << c.level;
    EXPECT_EQ(k.sound.playback->muted, c.muted_after) << c.level;
  }
  Commands k;
  k.sound.playback->level = 0.25f;
  for (double level : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(k.call("set_system_volume", {{"level", level}}), "error: invalid level") << level;
  }
  // The bad levels were refused before the device was touched.
  EXPECT_EQ(k.sound.playback->level, 0.25f);
  k.sound.playback.reset();
  EXPECT_EQ(k.call("set_system_volume", {{"level", 0.5}}), "error: No playback device");
  EXPECT_EQ(k.call("mixer_list", nlohmann::ordered_json::object()), "error: No playback device");
}

TEST(MixerCommands, RepliesAndRefusals) {
  Commands k;
  PlaybackStream stream;
  stream.index = 5;
  stream.pid = 77;
  stream.volume = 0.5f;
  k.sound.streams = {stream};
  EXPECT_EQ(k.call("mixer_list", nlohmann::ordered_json::object()),
            R"({"apps":[{"id":"pid:77","name":"Unknown app","volume":0.5,"muted":false,"active":true}],"brightness":null})");
  EXPECT_EQ(k.call("mixer_set_muted", {{"id", "pid:77"}, {"muted", true}}), "null");
  EXPECT_EQ(k.call("mixer_set_volume", {{"id", "pid:78"}, {"volume", 0.5}}),
            "error: That app has no sound on this device any more");
  // 1e300 is finite as a double but too large for a float, so it is refused, not clamped to 1.
  EXPECT_EQ(k.call("mixer_set_volume", {{"id", "pid:77"}, {"volume", 1e300}}), "error: invalid volume");
  // Only the mute reached a stream, addressed by its index 5 and not by its pid 77.
  EXPECT_EQ(k.sound.changes, std::vector<std::string>{"mute 5"});

  EXPECT_EQ(k.call("set_brightness", {{"percent", 50}}), "error: This screen's brightness can't be changed by apps");
  std::filesystem::create_directories(k.sys / "backlight" / "panel");
  write_test_file(k.sys / "backlight" / "panel" / "brightness", "10");
  write_test_file(k.sys / "backlight" / "panel" / "max_brightness", "1000");
  // 255 fits the argument's eight bits and is capped at 100 percent: (100 * 1000 + 50) / 100 =
  // 1000.
  EXPECT_EQ(k.call("set_brightness", {{"percent", 255}}), "null");
  EXPECT_EQ(k.brightness_set, std::vector<std::uint32_t>{1000});
  // 256 is refused while the argument is read. Searching back from position 0 checks only how the
  // message begins.
  EXPECT_EQ(k.call("set_brightness", {{"percent", 256}}).rfind("error: invalid argument \"percent\"", 0), 0u);
}

} // namespace
} // namespace pivra
