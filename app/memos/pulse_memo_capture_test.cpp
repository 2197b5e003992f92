// The microphone through a private sound server: each source format as the
// recorder reads it, the level of a tone, a source that goes away, a sink's
// monitor or a missing server that is no microphone, and a format that is
// refused.

#include "app/memos/pulse_memo_capture.h"

#include <cstring>

#include <gtest/gtest.h>

#include "app/memos/memo_recorder.h"
#include "app/memos/wav_file.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// A sound server without devices; each test loads the sources it needs.
struct Microphones {
  test::SoundServer server{test::SoundServer::Options{.null_devices = false, .socket = {}}};

  // The process is pointed at this server before a capture is made, because a capture gets no
  // server name and has to find it in the environment.
  Microphones() { server.apply_to_process(); }

  // The module's index, for unloading it.
  std::string load(const std::string& module, const std::string& source, const std::string& arguments) {
    const std::string index = server.load_module({module, "source_name=" + source, arguments});
    EXPECT_FALSE(index.empty()) << module << " " << arguments;
    // make_pulse_memo_capture takes no device name, so a test picks the microphone by making it
    // the default source. A second load in the same test therefore switches the microphone.
    server.pactl({"set-default-source", source});
    return index;
  }
};

// The steady clock never jumps when the wall clock is set, so durations measured with it stay
// correct.
std::uint64_t steady_now_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// One recording with the state its progress callback shares with the test. `stop` is never set
// back to false, so each recording needs a new object, and that object has to outlive record()
// because the callback holds `this`.
struct RealRecording {
  TempFolder folder;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::vector<float> levels;

  // Records until `enough` levels arrived (or a limit that only catches a
  // server that never delivers).
  RecordedMemo record(std::size_t enough) {
    std::unique_ptr<MemoCapture> capture = make_pulse_memo_capture();
    RecordRequest request;
    request.folder = folder / "memos";
    request.file_name = "Memo.wav";
    request.max_ms = 120000;
    request.stop = &stop;
    request.steady_ms = steady_now_ms;
    request.progress = [this, enough](float level) {
      // The same lock is taken by the tone test while it reads `levels`.
      std::lock_guard held(lock);
      levels.push_back(level);
      // The flag asks the recorder to stop but does not cut it off here, so more than `enough`
      // levels may arrive. Tests should compare with "at least".
      if (levels.size() >= enough) stop = true;
    };
    return record_memo(*capture, request);
  }
};

// The cases vary sample format, channel count and rate together. What comes out is 16-bit mono
// each time, so the expected header depends on just the rate and the data length.
TEST(PulseMemoCapture, EachSourceFormatGivesA16BitMonoFileAtTheSourcesRate) {
  Microphones mics;
  struct Case {
    const char* format;
    const char* arguments;
    std::uint32_t rate;
  };
  const Case cases[] = {
      {"float32le", "format=float32le channels=2 rate=48000", 48000},
      {"s24le", "format=s24le channels=1 rate=44100", 44100},
      {"s16le", "format=s16le channels=2 rate=16000", 16000},
  };
  for (const Case& c : cases) {
    mics.load("module-null-source", std::string("mic_") + c.format, c.arguments);
    RealRecording recording;
    const RecordedMemo memo = recording.record(25);
    ASSERT_TRUE(memo.outcome.saved) << c.format << ": " << memo.outcome.message << "\n" << mics.server.log();
    const std::string bytes = read_test_file(*memo.path);
    ASSERT_GT(bytes.size(), kWavHeaderBytes) << c.format;
    std::uint32_t data = 0;
    // wav_header puts the data length at offset 40. The copy avoids an unaligned read and takes
    // the bytes in host order, which matches the file on a little-endian machine.
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(bytes.size(), kWavHeaderBytes + data) << c.format;
    const auto header = wav_header(c.rate, data);
    EXPECT_EQ(bytes.substr(0, kWavHeaderBytes), std::string(header.begin(), header.end())) << c.format;
    // A mono sample takes two bytes, so 96000 bytes at 48000 Hz are 48000 samples, or 1000 ms. The
    // 2ull makes the multiplication by 1000 run in 64 bits, and the division rounds down.
    EXPECT_EQ(memo.outcome.duration_ms, (data / 2ull) * 1000 / c.rate) << c.format;
    // A null source records silence.
    EXPECT_EQ(bytes.find_first_not_of('\0', kWavHeaderBytes), std::string::npos) << c.format;
  }
}

// The tolerance tells a peak from an average: a sine that peaks at 0.90 has a root mean square
// near 0.64, far outside 0.88 to 0.92.
TEST(PulseMemoCapture, ATonesLevelIsItsPeak) {
  Microphones mics;
  mics.load("module-sine-source", "tone", "rate=48000 frequency=440");
  RealRecording recording;
  // The test tone comes in large blocks, each with whole periods of the sine.
  const RecordedMemo memo = recording.record(3);
  ASSERT_TRUE(memo.outcome.saved) << memo.outcome.message;
  std::lock_guard held(recording.lock);
  ASSERT_GE(recording.levels.size(), 3u);
  for (float level : recording.levels) EXPECT_NEAR(level, 0.90, 0.02);
}

// Drives the capture by hand instead of through record_memo, so the calls appear in their order:
// open, start, then wait and drain packets, and stop at the end.
TEST(PulseMemoCapture, ASourceThatGoesAwayIsAnUnpluggedMicrophone) {
  Microphones mics;
  const std::string module = mics.load("module-null-source", "usb_mic", "format=s16le channels=1 rate=48000");
  std::unique_ptr<MemoCapture> capture = make_pulse_memo_capture();
  Result<std::optional<CaptureFormat>> format = capture->open();
  // There are two ways to fail: an error in the Result, or a good Result with an empty optional,
  // which stands for a format the capture does not read.
  ASSERT_TRUE(format.ok() && *format) << (format ? "unsupported" : format.error().message);
  EXPECT_EQ(**format, (CaptureFormat{SampleFormat::s16, 1, 48000}));
  ASSERT_TRUE(capture->start().ok());
  // One cycle of reading: wait, then take packets until there are none, releasing each before
  // asking for the next. Nothing returned means the cycle went well; a text is the failure's
  // message.
  auto read_once = [&]() -> std::optional<std::string> {
    if (Status waited = capture->wait(kMemoCycle); !waited) return waited.error().message;
    for (;;) {
      Result<std::optional<CapturePacket>> packet = capture->next_packet();
      if (!packet) return packet.error().message;
      if (!*packet) return std::nullopt;
      capture->release();
    }
  };
  std::size_t cycles = 0;
  // Ten cycles without an error come first, so that the failure seen later can be put down to the
  // unloaded module.
  while (cycles < 10) {
    ASSERT_FALSE(read_once()) << "failed before the source went away";
    ++cycles;
  }
  ASSERT_EQ(mics.server.pactl({"unload-module", module}).exit_code, 0);
  std::optional<std::string> failure;
  // The loss need not show in the first cycle after the unload, so cycles repeat for up to 60
  // seconds. The assignment inside the condition keeps the message for the check below.
  EXPECT_TRUE(test::wait_until([&] { return (failure = read_once()).has_value(); }, 60s));
  EXPECT_EQ(failure, "The microphone was unplugged.");
  capture->stop();
}

TEST(PulseMemoCapture, NoMicrophoneAndUnreadableFormats) {
  Microphones mics;
  // Folds the three outcomes of open() into one text: the error's message, "readable" or
  // "unsupported".
  auto open_text = [] {
    std::unique_ptr<MemoCapture> capture = make_pulse_memo_capture();
    Result<std::optional<CaptureFormat>> format = capture->open();
    if (!format) return format.error().message;
    return *format ? std::string("readable") : std::string("unsupported");
  };
  // Only a sink's monitor.
  mics.server.pactl({"load-module", "module-null-sink", "sink_name=speakers"});
  // The server now does have a default source, so the refusal below must come from its being a
  // monitor and not from an empty list.
  mics.server.pactl({"set-default-source", "speakers.monitor"});
  EXPECT_EQ(open_text(), "No microphone found.");
  // 8-bit samples.
  mics.load("module-null-source", "old_mic", "format=u8 channels=1 rate=8000");
  EXPECT_EQ(open_text(), "unsupported");
  RealRecording recording;
  const RecordedMemo memo = recording.record(1);
  EXPECT_EQ(memo.outcome.message, "The microphone uses a sample format Pivra can't read.");
  // A refused format must not leave an empty recording behind at the memo's path.
  EXPECT_FALSE(std::filesystem::exists(*memo.path));
  // No server at all.
  test::apply_env({{"PULSE_SERVER", "unix:" + (recording.folder / "no-server").string()}});
  EXPECT_EQ(open_text(), "No microphone found.");
  // Undoes the PULSE_SERVER set above, which names a socket in a folder that goes away with
  // `recording`.
  mics.server.apply_to_process();
}

} // namespace
} // namespace pivra
