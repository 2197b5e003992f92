#pragma once
// A microphone in memory for the recorder's tests. Time is a counter that
// only the recorder's 20 ms waits move, so a minute of audio takes no time;
// each wait brings one packet of what `audio` gives for that moment.

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/memos/memo_capture.h"

namespace pivra::test {

struct FakeMicrophone {
  Result<std::optional<CaptureFormat>> format = std::optional<CaptureFormat>(CaptureFormat{SampleFormat::f32, 2, 48000});
  std::optional<std::string> start_error;
  // One packet's bytes at the given time (ms since the start of the clock);
  // by default 20 ms of silence as data. Empty gives no packet.
  std::function<std::vector<std::uint8_t>(std::uint64_t at_ms)> audio;
  bool gaps = false;  // packets reported as gaps of silence
  // From this time on the microphone fails with `failure`.
  std::optional<std::uint64_t> fail_at_ms;
  std::string failure = "The microphone was unplugged.";
  // After each wait, with the time.
  std::function<void(std::uint64_t at_ms)> on_cycle = [](std::uint64_t) {};
  std::shared_ptr<std::atomic<std::uint64_t>> clock = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::atomic<int> stops{0};

  std::uint64_t now() const { return clock->load(); }
};

// 20 ms at the format's rate with every channel of every frame at `value`.
inline std::vector<std::uint8_t> frames_of(const CaptureFormat& format, double value) {
  const std::size_t frames = format.rate / 50;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < frames * format.channels; ++i) {
    switch (format.format) {
      case SampleFormat::f32: {
        const float f = static_cast<float>(value);
        std::uint8_t raw[4];
        std::memcpy(raw, &f, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
        break;
      }
      case SampleFormat::s16: {
        const auto v = static_cast<std::int16_t>(value * 32767);
        bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
        break;
      }
      case SampleFormat::s24:
      case SampleFormat::s32: {
        const std::size_t size = bytes_per_sample(format.format);
        const auto v = static_cast<std::int32_t>(value * (size == 3 ? 8388607.0 : 2147483647.0));
        for (std::size_t b = 0; b < size; ++b) bytes.push_back(static_cast<std::uint8_t>((v >> (8 * b)) & 0xff));
        break;
      }
    }
  }
  return bytes;
}

class FakeMemoCapture final : public MemoCapture {
 public:
  explicit FakeMemoCapture(FakeMicrophone& mic) : mic_(mic) {}

  Result<std::optional<CaptureFormat>> open() override { return mic_.format; }
  Status start() override {
    if (mic_.start_error) return Error{*mic_.start_error};
    return {};
  }
  Status wait(std::chrono::milliseconds period) override {
    const std::uint64_t now = mic_.clock->fetch_add(static_cast<std::uint64_t>(period.count())) + period.count();
    const CaptureFormat format = mic_.format && *mic_.format ? **mic_.format : CaptureFormat{};
    packet_ = mic_.audio ? mic_.audio(now) : frames_of(format, 0);
    pending_ = !packet_.empty();
    mic_.on_cycle(now);
    return {};
  }
  Result<std::optional<CapturePacket>> next_packet() override {
    if (mic_.fail_at_ms && mic_.now() >= *mic_.fail_at_ms) return Error{mic_.failure};
    if (!pending_) return std::optional<CapturePacket>();
    pending_ = false;
    const CaptureFormat format = **mic_.format;
    const std::size_t frame_bytes = bytes_per_sample(format.format) * format.channels;
    return std::optional<CapturePacket>(
        CapturePacket{mic_.gaps ? nullptr : packet_.data(), packet_.size() / frame_bytes});
  }
  void release() override {}
  void stop() override { ++mic_.stops; }

 private:
  FakeMicrophone& mic_;
  std::vector<std::uint8_t> packet_;
  bool pending_ = false;
};

} // namespace pivra::test
