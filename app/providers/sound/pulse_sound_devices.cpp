/*
 * Turns the SoundDevices calls into PulseAudio requests. Each request goes to the connection's run
 * as a function that starts it, and its callback fills a Listing, Outcome or DefaultDevices on the
 * caller's stack, which is read once run reports that it went through. Endpoint calls ask for the
 * default device's name, look that device up and, for a change, address it by index, all within
 * one deadline. Stream calls use the stream's index directly. Server events are translated into
 * the coarser change flags that listeners receive.
 */
#include "app/providers/sound/pulse_sound_devices.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>

namespace pivra {
namespace {

constexpr std::string_view kNoCaptureDevice = "No recording device";
constexpr std::string_view kNoAnswer = "the sound server did not answer";

std::string_view no_device(SoundFlow flow) { return flow == SoundFlow::playback ? kNoPlaybackDevice : kNoCaptureDevice; }

// A missing list and a missing property both give empty text, so callers test only for empty.
std::string property(const pa_proplist* properties, const char* key) {
  const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
  return value ? value : "";
}

// The loudest channel stands for the whole device or stream: channels at 50 and 100 percent read
// as 1.0. The result can exceed 1, because PulseAudio allows volumes above PA_VOLUME_NORM.
float loudest(const pa_cvolume& volume) {
  return static_cast<float>(pa_cvolume_max(&volume)) / static_cast<float>(PA_VOLUME_NORM);
}

pa_volume_t to_volume(float level) {
  const float clamped = std::clamp(level, 0.0f, 1.0f);
  // The cast cuts off decimals, so the added half rounds to the nearest step: 0.3 of 65536 is
  // 19660.8 and becomes 19661, not 19660.
  return static_cast<pa_volume_t>(clamped * static_cast<float>(PA_VOLUME_NORM) + 0.5f);
}

// Collects the entries of a list (or the one entry of a look-up) as they
// arrive on the loop thread; an error ends it.
template <class Info>
struct Listing {
  std::function<void(const Info&)> each;
  bool failed = false;

  // Static, so that it fits the C callback type; data must point to a Listing of the same Info
  // type. PulseAudio passes an eol of 0 with each entry, a positive one at the end and a negative
  // one on error.
  static void callback(pa_context*, const Info* info, int eol, void* data) {
    auto* listing = static_cast<Listing*>(data);
    if (eol < 0) listing->failed = true;
    if (eol == 0 && info) listing->each(*info);
  }
};

struct Outcome {
  bool success = false;
  std::string error;

  static void callback(pa_context* context, int success, void* data) {
    auto* outcome = static_cast<Outcome*>(data);
    outcome->success = success != 0;
    // The context keeps only its latest error, so the text is copied here, while it still belongs
    // to this request.
    if (!success) outcome->error = pa_strerror(pa_context_errno(context));
  }
};

using SteadyClock = std::chrono::steady_clock;

// One limit for all the server calls that one change makes.
std::chrono::milliseconds left_until(SteadyClock::time_point deadline) {
  // A deadline already passed gives 0, never a negative limit.
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()));
}

Status finished(bool ran, const Outcome& outcome) {
  // Tested first, because an outcome whose callback never ran also says no success, but with an
  // empty error text.
  if (!ran) return Error{std::string(kNoAnswer)};
  if (!outcome.success) return Error{outcome.error};
  return {};
}

struct DefaultDevices {
  std::string sink;
  std::string source;
};

std::optional<DefaultDevices> default_devices(PulseConnection& connection, SteadyClock::time_point deadline) {
  DefaultDevices devices;
  auto on_info = [](pa_context*, const pa_server_info* info, void* data) {
    auto* out = static_cast<DefaultDevices*>(data);
    // On failure PulseAudio passes no info. Both names then stay empty, which later reads as
    // having no default device.
    if (!info) return;
    out->sink = info->default_sink_name ? info->default_sink_name : "";
    out->source = info->default_source_name ? info->default_source_name : "";
  };
  if (!connection.run([&](pa_context* c) { return pa_context_get_server_info(c, on_info, &devices); },
                      left_until(deadline))) {
    return std::nullopt;
  }
  return devices;
}

// The default device of a flow with its channel count, index and reading.
struct Endpoint {
  std::uint32_t index = 0;
  std::uint8_t channels = 0;
  EndpointVolume volume;
};

// What a call that did not go through means: without a server there is no
// device; a server that is there did not answer in time.
Result<std::optional<Endpoint>> not_through(PulseConnection& connection) {
  if (connection.connected()) return Error{std::string(kNoAnswer)};
  return std::optional<Endpoint>();
}

// Nothing when the flow has no default device (or there is no server); an
// error when the server does not answer by the deadline.
Result<std::optional<Endpoint>> default_endpoint(PulseConnection& connection, SoundFlow flow,
                                                 SteadyClock::time_point deadline) {
  std::optional<DefaultDevices> defaults = default_devices(connection, deadline);
  if (!defaults) return not_through(connection);
  const std::string name = flow == SoundFlow::playback ? defaults->sink : defaults->source;
  if (name.empty()) return std::optional<Endpoint>();
  std::optional<Endpoint> found;
  // Runs only if the look-up finds the device. If it vanished after its name was read, found stays
  // empty and callers report no device; that is why the listing's failed flag is not consulted
  // here.
  auto keep = [&](std::uint32_t index, const pa_cvolume& volume, int mute) {
    found = Endpoint{index, volume.channels, EndpointVolume{name, loudest(volume), mute != 0}};
  };
  bool ran = false;
  if (flow == SoundFlow::playback) {
    Listing<pa_sink_info> listing{[&](const pa_sink_info& info) { keep(info.index, info.volume, info.mute); }};
    ran = connection.run(
        [&](pa_context* c) {
          return pa_context_get_sink_info_by_name(c, name.c_str(), Listing<pa_sink_info>::callback, &listing);
        },
        left_until(deadline));
  } else {
    Listing<pa_source_info> listing{[&](const pa_source_info& info) { keep(info.index, info.volume, info.mute); }};
    ran = connection.run(
        [&](pa_context* c) {
          return pa_context_get_source_info_by_name(c, name.c_str(), Listing<pa_source_info>::callback, &listing);
        },
        left_until(deadline));
  }
  if (!ran) return not_through(connection);
  return found;
}

std::uint32_t read_pid(const std::string& text) {
  std::uint32_t pid = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // The whole text must be a number that fits: "42" gives 42, while "", "42x", "-1" and 4294967296
  // give 0, which stands for unknown.
  return error == std::errc() && end == text.data() + text.size() ? pid : 0;
}

} // namespace

std::optional<EndpointVolume> PulseSoundDevices::read_endpoint(SoundFlow flow) {
  Result<std::optional<Endpoint>> endpoint = default_endpoint(connection_, flow, SteadyClock::now() + kPulseCallLimit);
  // A server that does not answer and a missing device look the same to the caller here; the
  // setters below keep them apart.
  if (!endpoint || !*endpoint) return std::nullopt;
  return (*endpoint)->volume;
}

Status PulseSoundDevices::set_endpoint_volume(SoundFlow flow, float level) {
  // Taken once, before the look-up, so that a slow look-up leaves less time for the change instead
  // of doubling the wait.
  const auto deadline = SteadyClock::now() + kPulseCallLimit;
  Result<std::optional<Endpoint>> found = default_endpoint(connection_, flow, deadline);
  if (!found) return found.error();
  if (!*found) return Error{std::string(no_device(flow))};
  const Endpoint& endpoint = **found;
  pa_cvolume volume;
  // Gives every channel the same level, so a left and right balance is evened out. At least one
  // channel is passed because pa_cvolume_set does not accept zero.
  pa_cvolume_set(&volume, std::max<std::uint8_t>(endpoint.channels, 1), to_volume(level));
  Outcome outcome;
  bool ran = connection_.run(
      [&](pa_context* c) {
        // Uses the index found above, so the change reaches that device even if the default moves
        // to another one in the meantime.
        return flow == SoundFlow::playback
                   ? pa_context_set_sink_volume_by_index(c, endpoint.index, &volume, Outcome::callback, &outcome)
                   : pa_context_set_source_volume_by_index(c, endpoint.index, &volume, Outcome::callback, &outcome);
      },
      left_until(deadline));
  return finished(ran, outcome);
}

Status PulseSoundDevices::set_endpoint_muted(SoundFlow flow, bool muted) {
  const auto deadline = SteadyClock::now() + kPulseCallLimit;
  Result<std::optional<Endpoint>> found = default_endpoint(connection_, flow, deadline);
  if (!found) return found.error();
  if (!*found) return Error{std::string(no_device(flow))};
  // Muting needs only the index; the channel count matters just for volumes.
  const Endpoint& endpoint = **found;
  Outcome outcome;
  bool ran = connection_.run(
      [&](pa_context* c) {
        return flow == SoundFlow::playback
                   ? pa_context_set_sink_mute_by_index(c, endpoint.index, muted, Outcome::callback, &outcome)
                   : pa_context_set_source_mute_by_index(c, endpoint.index, muted, Outcome::callback, &outcome);
      },
      left_until(deadline));
  return finished(ran, outcome);
}

std::optional<std::vector<CaptureUser>> PulseSoundDevices::capture_users() {
  // Recording a playback device's monitor is not using a microphone.
  std::map<std::uint32_t, bool> monitors;
  Listing<pa_source_info> sources{[&](const pa_source_info& info) {
    // A monitor names the sink it belongs to; a real input has PA_INVALID_INDEX there.
    monitors[info.index] = info.monitor_of_sink != PA_INVALID_INDEX;
  }};
  // Must come before the recording streams are listed, since their filter looks each source up in
  // this map.
  if (!connection_.run([&](pa_context* c) {
        return pa_context_get_source_info_list(c, Listing<pa_source_info>::callback, &sources);
      }) ||
      sources.failed) {
    // Not an empty list, which would claim that nobody is recording.
    return std::nullopt;
  }
  std::vector<CaptureUser> users;
  Listing<pa_source_output_info> outputs{[&](const pa_source_output_info& info) {
    // Streams of the server's own modules have no client; level meters
    // ("peaks") only watch.
    if (info.client == PA_INVALID_INDEX) return;
    if (info.resample_method && std::strcmp(info.resample_method, "peaks") == 0) return;
    auto source = monitors.find(info.source);
    // A source missing from the map appeared after the first listing. It cannot be told from a
    // monitor, so its stream is skipped this time.
    if (source == monitors.end() || source->second) return;
    std::string program = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    // The binary is preferred and the application's name is the fallback. With neither, the user
    // is still listed, with empty text.
    if (program.empty()) program = property(info.proplist, PA_PROP_APPLICATION_NAME);
    users.push_back(CaptureUser{info.index, std::move(program)});
  }};
  if (!connection_.run([&](pa_context* c) {
        return pa_context_get_source_output_info_list(c, Listing<pa_source_output_info>::callback, &outputs);
      }) ||
      outputs.failed) {
    return std::nullopt;
  }
  return users;
}

Result<std::vector<PlaybackStream>> PulseSoundDevices::playback_streams() {
  Result<std::optional<Endpoint>> found = default_endpoint(connection_, SoundFlow::playback,
                                                          SteadyClock::now() + kPulseCallLimit);
  if (!found) return found.error();
  if (!*found) return Error{std::string(kNoPlaybackDevice)};
  const std::optional<Endpoint>& sink = *found;
  std::vector<PlaybackStream> streams;
  Listing<pa_sink_input_info> inputs{[&](const pa_sink_input_info& info) {
    // Streams playing on another device are left out, so the list covers the default device alone.
    if (info.sink != sink->index) return;
    PlaybackStream stream;
    stream.index = info.index;
    stream.pid = read_pid(property(info.proplist, PA_PROP_APPLICATION_PROCESS_ID));
    stream.binary = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    // Set only when the property exists; otherwise the field stays as constructed.
    if (const char* name = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_NAME)) stream.name = name;
    // Passed on unclamped, so an amplified stream can read above 1 and users of the list must
    // allow for that.
    stream.volume = loudest(info.volume);
    stream.muted = info.mute != 0;
    stream.corked = info.corked != 0;
    stream.event_sound = property(info.proplist, PA_PROP_MEDIA_ROLE) == "event";
    streams.push_back(std::move(stream));
  }};
  if (!connection_.run([&](pa_context* c) {
        return pa_context_get_sink_input_info_list(c, Listing<pa_sink_input_info>::callback, &inputs);
      }) ||
      inputs.failed) {
    // A listing that broke off is dropped whole, so callers never take a partial list for a
    // complete one.
    return Error{std::string(kNoAnswer)};
  }
  return streams;
}

Status PulseSoundDevices::set_stream_volume(std::uint32_t index, float volume) {
  // The volume needs the stream's channel count, so the stream is looked up first. It stays empty
  // when the index no longer exists.
  std::optional<std::uint8_t> channels;
  Listing<pa_sink_input_info> input{[&](const pa_sink_input_info& info) { channels = info.volume.channels; }};
  if (!connection_.run([&](pa_context* c) {
        return pa_context_get_sink_input_info(c, index, Listing<pa_sink_input_info>::callback, &input);
      })) {
    return Error{std::string(kNoAnswer)};
  }
  // The request went through but found no stream, so the caller gets PulseAudio's own text for a
  // missing entity, not the one for a silent server.
  if (!channels) return Error{pa_strerror(PA_ERR_NOENTITY)};
  pa_cvolume levels;
  pa_cvolume_set(&levels, std::max<std::uint8_t>(*channels, 1), to_volume(volume));
  Outcome outcome;
  bool ran = connection_.run(
      [&](pa_context* c) { return pa_context_set_sink_input_volume(c, index, &levels, Outcome::callback, &outcome); });
  return finished(ran, outcome);
}

Status PulseSoundDevices::set_stream_muted(std::uint32_t index, bool muted) {
  // No look-up is needed here: an unknown index comes back as the error text in the outcome.
  Outcome outcome;
  bool ran = connection_.run(
      [&](pa_context* c) { return pa_context_set_sink_input_mute(c, index, muted, Outcome::callback, &outcome); });
  return finished(ran, outcome);
}

std::uint64_t PulseSoundDevices::listen(std::function<void(unsigned changes)> heard) {
  return connection_.listen([heard = std::move(heard)](unsigned events) {
    unsigned changes = 0;
    // A server event can mean that either default moved, so both devices count as changed. A
    // connection event alone ends up with all four flags, as nothing known before it can be relied
    // on.
    if (events & (kPulseServerEvents | kPulseConnectionEvents)) changes |= kPlaybackDeviceChanged | kCaptureDeviceChanged;
    if (events & kPulseConnectionEvents) changes |= kRecordingChanged | kPlaybackStreamsChanged;
    if (events & kPulseSinkEvents) changes |= kPlaybackDeviceChanged;
    // Recording is included because capture_users depends on which sources exist and which are
    // monitors.
    if (events & kPulseSourceEvents) changes |= kCaptureDeviceChanged | kRecordingChanged;
    if (events & kPulseSinkInputEvents) changes |= kPlaybackStreamsChanged;
    if (events & kPulseSourceOutputEvents) changes |= kRecordingChanged;
    heard(changes);
  });
}

void PulseSoundDevices::unlisten(std::uint64_t id) { connection_.unlisten(id); }

SoundDevices& shared_sound_devices() {
  // Created on first use, once even with several threads, and never deleted, so a provider thread
  // still running at exit does not meet a destroyed object.
  static PulseSoundDevices* devices = new PulseSoundDevices(shared_pulse_connection());
  return *devices;
}

} // namespace pivra
