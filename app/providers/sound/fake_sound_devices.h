/*
 * Keeps the whole sound state in public members that a test fills and reads directly, while the
 * overridden methods work on them under one mutex. Changes to streams are logged as text, changes
 * to the two endpoints only alter their members. No setter tells the listeners: a test calls
 * changed itself.
 */
#pragma once
// A sound system in memory for tests: default devices, recording programs and
// playback streams as the test sets them; every change is recorded, and
// `changed` tells the listeners as the sound server would.

#include <map>
#include <mutex>

#include "app/providers/sound/sound_devices.h"

namespace pivra::test {

class FakeSoundDevices final : public SoundDevices {
 public:
  std::optional<EndpointVolume> read_endpoint(SoundFlow flow) override {
    std::lock_guard lock(mutex);
    return flow == SoundFlow::playback ? playback : capture;
  }
  Status set_endpoint_volume(SoundFlow flow, float level) override {
    std::lock_guard lock(mutex);
    std::optional<EndpointVolume>& device = flow == SoundFlow::playback ? playback : capture;
    if (!device) return Error{flow == SoundFlow::playback ? "No playback device" : "No recording device"};
    // Held to 0 to 1, so 1.5 is stored as 1 and -0.2 as 0.
    device->level = level < 0 ? 0 : level > 1 ? 1 : level;
    return {};
  }
  Status set_endpoint_muted(SoundFlow flow, bool muted) override {
    std::lock_guard lock(mutex);
    std::optional<EndpointVolume>& device = flow == SoundFlow::playback ? playback : capture;
    if (!device) return Error{flow == SoundFlow::playback ? "No playback device" : "No recording device"};
    device->muted = muted;
    return {};
  }
  std::optional<std::vector<CaptureUser>> capture_users() override {
    std::lock_guard lock(mutex);
    return recording;
  }
  Result<std::vector<PlaybackStream>> playback_streams() override {
    std::lock_guard lock(mutex);
    // Checked before the list, so streams left over from earlier do not hide a missing device.
    if (!playback) return Error{std::string(kNoPlaybackDevice)};
    return streams;
  }
  Status set_stream_volume(std::uint32_t index, float volume) override {
    std::lock_guard lock(mutex);
    // A planned failure returns before anything is stored or logged, so the log holds only changes
    // that went through.
    if (auto failure = stream_failures.find(index); failure != stream_failures.end()) return Error{failure->second};
    for (PlaybackStream& stream : streams) {
      if (stream.index == index) stream.volume = volume;
    }
    // Logged as passed in, without clamping, so a test sees exactly what the caller sent: 0.25 on
    // stream 2 gives "volume 2 0.250000". An index that matches no stream is logged too and
    // succeeds.
    changes.push_back("volume " + std::to_string(index) + " " + std::to_string(volume));
    return {};
  }
  Status set_stream_muted(std::uint32_t index, bool muted) override {
    std::lock_guard lock(mutex);
    if (auto failure = stream_failures.find(index); failure != stream_failures.end()) return Error{failure->second};
    for (PlaybackStream& stream : streams) {
      if (stream.index == index) stream.muted = muted;
    }
    changes.push_back(std::string(muted ? "mute " : "unmute ") + std::to_string(index));
    return {};
  }
  std::uint64_t listen(std::function<void(unsigned)> heard) override {
    std::lock_guard lock(mutex);
    // Ids start at 1, which leaves 0 free to mean that nothing is registered.
    listeners[++next_listener] = std::move(heard);
    return next_listener;
  }
  void unlisten(std::uint64_t id) override {
    std::lock_guard lock(mutex);
    listeners.erase(id);
  }
  void changed(unsigned what) {
    std::lock_guard lock(mutex);
    // Listeners run with the mutex held and std::mutex is not recursive, so a listener must not
    // call back into this object on the same thread.
    for (auto& [id, heard] : listeners) heard(what);
  }

  std::mutex mutex;
  std::optional<EndpointVolume> playback = EndpointVolume{"speakers", 0.5f, false};
  std::optional<EndpointVolume> capture = EndpointVolume{"microphone", 1.0f, false};
  // An empty list means that nobody records; no list at all means that the users could not be
  // read.
  std::optional<std::vector<CaptureUser>> recording = std::vector<CaptureUser>{};
  std::vector<PlaybackStream> streams;
  std::map<std::uint32_t, std::string> stream_failures;  // index -> the error its changes give
  std::vector<std::string> changes;
  std::map<std::uint64_t, std::function<void(unsigned)>> listeners;
  std::uint64_t next_listener = 0;
};

} // namespace pivra::test
