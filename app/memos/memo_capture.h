#pragma once
// The microphone as the memo recorder uses it: the default capture device in
// its own format, read in packets every cycle. Implemented over the sound
// server (pulse_memo_capture.h) and in memory for tests (fake_memo_capture.h).
// Every error is already the text the failed card shows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/memos/memo_samples.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kMicrophoneUnplugged = "The microphone was unplugged.";
inline constexpr std::string_view kMicrophoneInUse = "Another app has the microphone to itself.";
inline constexpr std::string_view kMicrophoneAccessOff =
    "Microphone access is off. Allow Pivra to use the microphone in the sound settings.";
inline constexpr std::string_view kNoMicrophone = "No microphone found.";
inline constexpr std::string_view kUnsupportedSampleFormat = "The microphone uses a sample format Pivra can't read.";

// "The microphone couldn't start ({})." with the sound system's own text.
std::string microphone_start_text(std::string_view detail);

// Frames of captured audio in the capture's format; null data is that many
// frames of silence (a gap the sound system reports as such).
struct CapturePacket {
  const std::uint8_t* data = nullptr;
  std::size_t frames = 0;
};

class MemoCapture {
 public:
  virtual ~MemoCapture() = default;
  // Finds the default microphone: its own format, or nothing when the
  // recorder cannot read that format.
  virtual Result<std::optional<CaptureFormat>> open() = 0;
  virtual Status start() = 0;
  // Lets about `period` of audio arrive (the recorder's cycle).
  virtual Status wait(std::chrono::milliseconds period) = 0;
  // The next packet that arrived, held until release(); nothing when none is
  // waiting.
  virtual Result<std::optional<CapturePacket>> next_packet() = 0;
  virtual void release() = 0;
  virtual void stop() = 0;
};

} // namespace pivra
