// The sound system against a private sound server with a null sink and a
// null source: what pactl changes reads back, who records, the playback
// streams, and a server that is missing, then comes, goes and comes back.

#include "app/providers/sound/pulse_sound_devices.h"

#include <atomic>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Changes heard since the last take.
struct Heard {
  // Atomic because the callback sets bits on the sound system's own thread while the test thread
  // reads and clears them.
  std::atomic<unsigned> changes{0};
  // Reads and clears in one step, so a bit set meanwhile is not lost. Bits outside `wanted` are
  // dropped too: asking for kCaptureDeviceChanged when just kPlaybackDeviceChanged is set returns
  // false and forgets the playback change.
  bool take(unsigned wanted) { return (changes.exchange(0) & wanted) != 0; }
};

std::string pactl_out(const test::SoundServer& server, std::vector<std::string> args) {
  return server.pactl(std::move(args)).out;
}

TEST(PulseSoundDevices, DefaultDevicesFollowTheServer) {
  test::SoundServer server;
  server.apply_to_process();
  std::unique_ptr<PulseConnection> connection = PulseConnection::start("test");
  PulseSoundDevices sound(*connection);
  Heard heard;
  sound.listen([&](unsigned changes) { heard.changes |= changes; });

  std::optional<EndpointVolume> playback = sound.read_endpoint(SoundFlow::playback);
  ASSERT_TRUE(playback) << server.log();
  EXPECT_EQ(playback->device, "test_sink");
  EXPECT_FALSE(playback->muted);
  // Drops whatever was heard so far, so that the waits below end on later changes.
  heard.take(~0u);

  server.pactl({"set-sink-volume", "test_sink", "50%"});
  // Waiting for the change comes first; the reading after it must then give 50% as exactly 0.5.
  EXPECT_TRUE(test::wait_until([&] { return heard.take(kPlaybackDeviceChanged); }));
  EXPECT_EQ(sound.read_endpoint(SoundFlow::playback), (EndpointVolume{"test_sink", 0.5f, false}));
  server.pactl({"set-source-mute", "test_source", "1"});
  EXPECT_TRUE(test::wait_until([&] { return heard.take(kCaptureDeviceChanged); }));
  EXPECT_EQ(read_mic_muted(sound), MicMute::muted);

  ASSERT_TRUE(sound.set_endpoint_volume(SoundFlow::playback, 0.25f).ok());
  ASSERT_TRUE(sound.set_endpoint_muted(SoundFlow::capture, false).ok());
  // The leading space keeps a longer figure such as 125% from matching.
  EXPECT_NE(pactl_out(server, {"get-sink-volume", "test_sink"}).find(" 25% "), std::string::npos);
  EXPECT_NE(pactl_out(server, {"get-source-mute", "test_source"}).find("no"), std::string::npos);

  // Another default device is another device.
  server.pactl({"load-module", "module-null-sink", "sink_name=other_sink"});
  server.pactl({"set-default-sink", "other_sink"});
  // Polls the reading itself instead of the heard bits, since kPlaybackDeviceChanged does not tell
  // a new default device from a new level.
  EXPECT_TRUE(test::wait_until([&] {
    std::optional<EndpointVolume> now = sound.read_endpoint(SoundFlow::playback);
    return now && now->device == "other_sink";
  }));
}

TEST(PulseSoundDevices, RecordingProgramsButNotMonitorsNorTheServersOwnStreams) {
  test::SoundServer server;
  server.apply_to_process();
  std::unique_ptr<PulseConnection> connection = PulseConnection::start("test");
  PulseSoundDevices sound(*connection);
  // An empty list, not nullopt: the server answered and nobody records.
  EXPECT_EQ(sound.capture_users(), std::vector<CaptureUser>{});

  // The loopback module records from test_source inside the server, so its stream is one that must
  // be left out.
  server.pactl({"load-module", "module-loopback", "source=test_source", "sink=test_sink"});
  test::ServiceProcess monitor = server.record("test_sink.monitor");
  test::ServiceProcess parec = server.record();
  // Declared outside the lambda so that the list which ended the wait is the one checked below.
  std::optional<std::vector<CaptureUser>> users;
  ASSERT_TRUE(test::wait_until([&] {
    users = sound.capture_users();
    return users && !users->empty();
  })) << server.log();
  // The monitor's recorder has had as long to appear as parec.
  ASSERT_EQ(users->size(), 1u) << pactl_out(server, {"list", "source-outputs"});
  EXPECT_EQ(users->at(0).program, "pacat");  // parec is a link to it
  parec.stop();
  // nullopt does not equal an empty list, so a failed query keeps the wait going.
  EXPECT_TRUE(test::wait_until([&] { return sound.capture_users() == std::vector<CaptureUser>{}; }));
}

TEST(PulseSoundDevices, PlaybackStreamsOfTheDefaultDeviceAndTheirChanges) {
  test::SoundServer server;
  server.apply_to_process();
  std::unique_ptr<PulseConnection> connection = PulseConnection::start("test");
  PulseSoundDevices sound(*connection);
  server.pactl({"load-module", "module-null-sink", "sink_name=other_sink"});
  // Plays on a device that is not the default; listing it would make the count below 2.
  test::ServiceProcess elsewhere = server.play("other_sink");
  test::ServiceProcess paplay = server.play();
  Result<std::vector<PlaybackStream>> streams = Error{""};
  ASSERT_TRUE(test::wait_until([&] {
    streams = sound.playback_streams();
    return streams && !streams->empty();
  })) << server.log();
  ASSERT_EQ(streams->size(), 1u);
  const PlaybackStream stream = streams->at(0);
  EXPECT_EQ(stream.binary, "pacat");  // paplay is a link to it
  // Two players are running, so the pid is what ties the listed stream to this one.
  EXPECT_EQ(stream.pid, static_cast<std::uint32_t>(paplay.pid()));
  EXPECT_FALSE(stream.event_sound);

  ASSERT_TRUE(sound.set_stream_volume(stream.index, 0.5f).ok());
  ASSERT_TRUE(sound.set_stream_muted(stream.index, true).ok());
  // Read once without waiting: both changes must be visible as soon as the setters have returned.
  streams = sound.playback_streams();
  ASSERT_TRUE(streams);
  EXPECT_EQ(streams->at(0).volume, 0.5f);
  EXPECT_TRUE(streams->at(0).muted);
  EXPECT_FALSE(sound.set_stream_volume(999999, 0.5f).ok());
  EXPECT_FALSE(sound.set_stream_muted(999999, true).ok());
}

TEST(PulseSoundDevices, AServerThatIsMissingComesAndRestarts) {
  TempFolder folder;
  const std::filesystem::path socket = folder / "native";
  // Points at a socket in a fresh temporary folder, where no server listens until the loop below
  // starts one.
  test::apply_env({{"PULSE_SERVER", "unix:" + socket.string()}});
  std::unique_ptr<PulseConnection> connection = PulseConnection::start("test");
  PulseSoundDevices sound(*connection);
  Heard heard;
  sound.listen([&](unsigned changes) { heard.changes |= changes; });
  EXPECT_EQ(sound.read_endpoint(SoundFlow::playback), std::nullopt);
  EXPECT_EQ(sound.capture_users(), std::nullopt);
  EXPECT_EQ(sound.playback_streams().error().message, "No playback device");
  EXPECT_EQ(sound.set_endpoint_volume(SoundFlow::playback, 0.5f).error().message, "No playback device");
  EXPECT_EQ(heard.changes.load(), 0u) << "attempts that never got through change nothing";

  // Both rounds reuse the socket path and the one connection; the second shows that it also
  // recovers after losing a server it had reached.
  for (int start = 0; start < 2; ++start) {
    test::SoundServer server(test::SoundServer::Options{.null_devices = true, .socket = socket});
    EXPECT_TRUE(test::wait_until([&] { return sound.read_endpoint(SoundFlow::playback).has_value(); }, 60s))
        << "start " << start;
    // Checked without a wait, so the change must have been heard by the time a reading succeeds.
    EXPECT_TRUE(heard.take(kPlaybackDeviceChanged));
    server.stop();
    // The connection notices the loss in its own time, so the reading below waits for that.
    EXPECT_TRUE(test::wait_until([&] { return !connection->connected(); }));
    EXPECT_EQ(sound.read_endpoint(SoundFlow::playback), std::nullopt);
  }
}

} // namespace
} // namespace pivra
