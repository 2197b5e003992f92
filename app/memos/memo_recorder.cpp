/*
 * Records one memo from a microphone into a WAV file and reports how it ended. record_memo
 * prepares the folder, the microphone and the file in that order, then leaves the work to
 * capture_loop, which moves packets from the capture to the writer until something ends it. The
 * end of the loop does not decide the outcome alone: the amount of audio written and the closing
 * of the file count too.
 */
#include "app/memos/memo_recorder.h"

#include <algorithm>
#include <ctime>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/folder_helpers/unique_path.h"
#include "app/memos/wav_file.h"
#include "core/base/os_error.h"

namespace pivra {
namespace {

MemoOutcome failed(std::string message) { return MemoOutcome{false, 0, false, std::move(message)}; }

std::string save_failed(std::string_view detail) { return fmt::format("Couldn't save the memo: {}", detail); }

// With no error and at_limit false, the loop ended because of a stop.
struct Loop {
  std::optional<std::string> error;
  bool at_limit = false;
};

// Reads the microphone into the file until a stop, the limit or an error.
Loop capture_loop(MemoCapture& capture, WavWriter& writer, const CaptureFormat& format, const RecordRequest& request) {
  Loop loop;
  const std::uint64_t start = request.steady_ms();
  // Two bytes for each mono sample: 96000 bytes at 48000 Hz.
  const std::uint64_t second_of_audio = 2ull * format.rate;
  std::uint64_t bytes_since_header = 0;
  std::vector<std::int16_t> samples;
  // A stop raised this early leaves a file with a header and no audio.
  if (request.stop->load()) return loop;
  for (;;) {
    if (request.steady_ms() - start >= request.max_ms) {
      loop.at_limit = true;
      return loop;
    }
    if (Status waited = capture.wait(kMemoCycle); !waited) {
      loop.error = waited.error().message;
      return loop;
    }
    float cycle_level = 0;
    bool got_packets = false;
    // Drains the packets that are ready after one wait; an empty result ends the cycle.
    for (;;) {
      Result<std::optional<CapturePacket>> packet = capture.next_packet();
      if (!packet) {
        loop.error = packet.error().message;
        return loop;
      }
      if (!*packet) break;
      samples.clear();
      convert_frames((*packet)->data, (*packet)->frames, format, samples);
      // Released only after conversion, as the packet's data is not read again.
      capture.release();
      cycle_level = std::max(cycle_level, packet_level(samples));
      Status written = writer.append(samples);
      bytes_since_header += samples.size() * sizeof(std::int16_t);
      // Keeps the header close to the real length in case the program dies while recording. At
      // 48000 Hz a 20 ms packet has 1920 bytes, so the 50th triggers a rewrite.
      if (written && bytes_since_header >= second_of_audio) {
        bytes_since_header = 0;
        written = writer.write_header();
      }
      if (!written) {
        loop.error = save_failed(written.error().message);
        return loop;
      }
      got_packets = true;
    }
    if (got_packets) request.progress(cycle_level);
    // Looked at after the drain, so audio that was ready when the stop came is kept.
    if (request.stop->load()) return loop;
  }
}

} // namespace

std::string memo_file_name(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[64];
  const std::size_t length = std::strftime(name, sizeof name, "Memo %Y-%m-%d %H%M%S.wav", &local);
  return std::string(name, length);
}

RecordedMemo record_memo(MemoCapture& capture, const RecordRequest& request) {
  std::error_code error;
  std::filesystem::create_directories(request.folder, error);
  if (error) return {failed(fmt::format("Couldn't make the memos folder: {}", os_error_text(error.value()))), std::nullopt};
  RecordedMemo memo{{}, unique_path(request.folder, request.file_name)};

  // Opened before the file is created, so a missing microphone leaves no file, though memo.path is
  // already set.
  Result<std::optional<CaptureFormat>> opened = capture.open();
  if (!opened) {
    memo.outcome = failed(opened.error().message);
    return memo;
  }
  if (!*opened) {
    memo.outcome = failed(std::string(kUnsupportedSampleFormat));
    return memo;
  }
  const CaptureFormat format = **opened;
  Result<WavWriter> writer = WavWriter::create(*memo.path, format.rate);
  if (!writer) {
    memo.outcome = failed(save_failed(writer.error().message));
    return memo;
  }
  // A failure here leaves a file with only its header, which MemoState::finish removes.
  if (Status started = capture.start(); !started) {
    memo.outcome = failed(started.error().message);
    return memo;
  }

  const Loop loop = capture_loop(capture, *writer, format, request);
  capture.stop();
  // Measured from the audio written, not the clock: 288000 bytes at 48000 Hz are 144000 samples,
  // or 3000 ms.
  const std::uint64_t duration_ms = (writer->data_length() / 2ull) * 1000ull / std::max<std::uint32_t>(format.rate, 1);
  if (Status finished = writer->finish(); !finished) {
    memo.outcome = failed(save_failed(finished.error().message));
  } else if (!loop.error || duration_ms >= 1000) {
    // An error after a second or more of audio still gives a saved memo, and its message is
    // dropped. With 2980 ms the memo is kept; with 480 ms the error is reported.
    memo.outcome = MemoOutcome{true, duration_ms, loop.at_limit, {}};
  } else {
    memo.outcome = failed(*loop.error);
  }
  return memo;
}

} // namespace pivra
