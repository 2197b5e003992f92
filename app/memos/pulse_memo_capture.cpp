/*
 * Records from PulseAudio's default source through a main loop that moves only while one of the
 * capture's own calls runs it. Calls go in order: `open` connects and keeps the source's name and
 * format, `start` builds the stream from them, then `wait` lets sound arrive, `next_packet` lends
 * it out and `release` gives it back. Server queries answer through callbacks that fill small
 * structs local to `open` while `finish` runs the loop. Library error codes are turned into the
 * texts shown to the user.
 */
#include "app/memos/pulse_memo_capture.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <string>

namespace pivra {
namespace {

using Clock = std::chrono::steady_clock;

// How long connecting and looking up the microphone may take.
constexpr std::chrono::seconds kSetUpLimit{5};

// `PA_ERR_KILLED` also stands for a stream that ended without an error code, see `stream_status`.
// Codes without a text of their own carry the library's message.
std::string error_text(int code) {
  switch (code) {
    case PA_ERR_KILLED: return std::string(kMicrophoneUnplugged);
    case PA_ERR_ACCESS: return std::string(kMicrophoneAccessOff);
    case PA_ERR_BUSY: return std::string(kMicrophoneInUse);
    case PA_ERR_NOENTITY:
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER: return std::string(kNoMicrophone);
    default: return microphone_start_text(pa_strerror(code));
  }
}

// Other layouts, such as big-endian samples or 24 bits in a 32-bit word, give no value, which
// `open` passes on as an empty format and not as an error.
std::optional<SampleFormat> readable_format(pa_sample_format_t format) {
  switch (format) {
    case PA_SAMPLE_S16LE: return SampleFormat::s16;
    case PA_SAMPLE_S24LE: return SampleFormat::s24;
    case PA_SAMPLE_S32LE: return SampleFormat::s32;
    case PA_SAMPLE_FLOAT32LE: return SampleFormat::f32;
    default: return std::nullopt;
  }
}

struct SourceLookup {
  bool done = false;
  bool found = false;
  bool monitor = false;
  pa_sample_spec spec{};
  pa_channel_map map{};

  // Called once for the source and once more with `eol` set to close the list; a failed query
  // brings only the closing call, so `found` stays false. The values are copied because `info`
  // lasts only for the call.
  static void callback(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* lookup = static_cast<SourceLookup*>(data);
    if (eol != 0 || !info) {
      lookup->done = true;
      return;
    }
    lookup->found = true;
    lookup->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    lookup->spec = info->sample_spec;
    lookup->map = info->channel_map;
  }
};

struct ServerLookup {
  bool done = false;
  std::string default_source;

  static void callback(pa_context*, const pa_server_info* info, void* data) {
    auto* lookup = static_cast<ServerLookup*>(data);
    if (info && info->default_source_name) lookup->default_source = info->default_source_name;
    lookup->done = true;
  }
};

class PulseMemoCapture final : public MemoCapture {
 public:
  PulseMemoCapture() : loop_(pa_mainloop_new()) {}
  // The stream goes before its context and the context before the loop that serves both. Each is
  // checked, since `open` or `start` may have failed partway.
  ~PulseMemoCapture() override {
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  PulseMemoCapture(const PulseMemoCapture&) = delete;
  PulseMemoCapture& operator=(const PulseMemoCapture&) = delete;

  Result<std::optional<CaptureFormat>> open() override {
    if (!loop_) return Error{microphone_start_text("no main loop")};
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Pivra");
    if (!context_) return Error{microphone_start_text("no sound server context")};
    // Never start a server: without one there is no microphone.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return context_error();
    // One deadline covers the connection and both lookups: if connecting takes 2 s, the lookups
    // share the remaining 3 s.
    const auto deadline = Clock::now() + kSetUpLimit;
    run_until([&] { return !connecting(); }, deadline);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return context_error();

    ServerLookup server;
    if (!finish(pa_context_get_server_info(context_, ServerLookup::callback, &server), deadline)) return context_error();
    if (server.default_source.empty()) return Error{std::string(kNoMicrophone)};
    SourceLookup source;
    if (!finish(pa_context_get_source_info_by_name(context_, server.default_source.c_str(), SourceLookup::callback,
                                                   &source),
                deadline)) {
      return context_error();
    }
    // A query can finish and still have found nothing, so `found` is checked apart from `finish`.
    if (!source.found || source.monitor) return Error{std::string(kNoMicrophone)};
    source_ = server.default_source;
    spec_ = source.spec;
    map_ = source.map;
    const std::optional<SampleFormat> format = readable_format(spec_.format);
    if (!format || spec_.channels == 0 || spec_.rate == 0) return std::optional<CaptureFormat>();
    // Bytes for one sample of every channel, for example 2 x 4 = 8 for stereo floats.
    frame_bytes_ = pa_frame_size(&spec_);
    return std::optional<CaptureFormat>(CaptureFormat{*format, spec_.channels, spec_.rate});
  }

  Status start() override {
    stream_ = pa_stream_new(context_, "Voice memo", &spec_, &map_);
    if (!stream_) return context_error();
    pa_buffer_attr attributes;
    // The largest value leaves a field to the server's default. Only `fragsize` matters here: 20
    // ms of sound, which is 7680 bytes for stereo floats at 48000 Hz.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20000, &spec_));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, source_.c_str(), &attributes, flags) < 0) return context_error();
    run_until([&] { return pa_stream_get_state(stream_) != PA_STREAM_CREATING; }, Clock::now() + kSetUpLimit);
    return stream_status();
  }

  Status wait(std::chrono::milliseconds period) override {
    const auto deadline = Clock::now() + period;
    // The condition never holds, so the loop runs for the whole period even when sound arrives
    // early, unless the loop itself fails.
    run_until([] { return false; }, deadline);
    return stream_status();
  }

  Result<std::optional<CapturePacket>> next_packet() override {
    if (Status usable = stream_status(); !usable) return usable.take_error();
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_readable_size(stream_) == 0) return std::optional<CapturePacket>();
    if (pa_stream_peek(stream_, &data, &bytes) < 0) return context_error();
    if (bytes == 0) return std::optional<CapturePacket>();
    // The packet points into the library's buffer and stays valid until `release` drops it.
    // Without the drop, the next peek would return the same piece again. A gap in the stream
    // arrives as a null pointer with a size, and is passed on that way.
    held_ = true;
    return std::optional<CapturePacket>(CapturePacket{static_cast<const std::uint8_t*>(data), bytes / frame_bytes_});
  }

  void release() override {
    // Dropping is allowed only after a successful peek, so a release without a packet does
    // nothing.
    if (held_) pa_stream_drop(stream_);
    held_ = false;
  }

  void stop() override {
    // Only disconnects; the destructor still owns the stream and gives up the reference.
    if (stream_) pa_stream_disconnect(stream_);
  }

 private:
  bool connecting() const {
    const pa_context_state_t state = pa_context_get_state(context_);
    return state == PA_CONTEXT_UNCONNECTED || state == PA_CONTEXT_CONNECTING || state == PA_CONTEXT_AUTHORIZING ||
           state == PA_CONTEXT_SETTING_NAME;
  }

  // Runs the loop until `done` holds or `deadline` has passed.
  void run_until(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
      // Worked out anew on each turn, because a single poll may wake early. The loop takes its
      // timeout in microseconds, and 5 s is 5000000, well within an `int`.
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return;
      if (pa_mainloop_poll(loop_) < 0) return;
      if (pa_mainloop_dispatch(loop_) < 0) return;
    }
  }

  // Waits for a query to finish; false when it failed or timed out.
  bool finish(pa_operation* operation, Clock::time_point deadline) {
    if (!operation) return false;
    run_until([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, deadline);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // The callback writes into a struct on the caller's stack, so a query that ran out of time
    // must not answer later.
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
  }

  Error context_error() const {
    const int code = context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
    // A lost or missing server leaves no microphone to record.
    if (code == PA_OK || code == PA_ERR_CONNECTIONTERMINATED || code == PA_ERR_TIMEOUT) {
      return Error{std::string(kNoMicrophone)};
    }
    return Error{error_text(code)};
  }

  Status stream_status() const {
    // Needs a stream, so it may be used only once `start` has created one.
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) return {};
    const int code = pa_context_errno(context_);
    return Error{error_text(code == PA_OK ? PA_ERR_KILLED : code)};
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::string source_;
  pa_sample_spec spec_{};
  pa_channel_map map_{};
  // Starts at 1 so that the division in `next_packet` never meets a zero.
  std::size_t frame_bytes_ = 1;
  bool held_ = false;
};

} // namespace

// Nothing connects yet: the constructor only makes the loop, and `open` reports it if that failed.
std::unique_ptr<MemoCapture> make_pulse_memo_capture() { return std::make_unique<PulseMemoCapture>(); }

} // namespace pivra
