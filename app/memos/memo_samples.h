#pragma once
// Captured audio turned into the memo's samples: every frame of the
// microphone's own format becomes one signed 16-bit mono sample, and each
// packet gives an input level for the meter.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pivra {

// The microphone formats the recorder reads (little-endian; 24-bit samples
// packed in three bytes).
enum class SampleFormat : std::uint8_t { s16, s24, s32, f32 };

struct CaptureFormat {
  SampleFormat format = SampleFormat::s16;
  std::uint32_t channels = 0;
  std::uint32_t rate = 0;
  bool operator==(const CaptureFormat&) const = default;
};

std::size_t bytes_per_sample(SampleFormat format);

// `frames` frames of `data` in `format`, each the average of its channels,
// clamped to -1..1, scaled by 32767 and rounded half away from zero; appended
// to `out`. Null data stands for that many frames of silence.
void convert_frames(const std::uint8_t* data, std::size_t frames, const CaptureFormat& format,
                    std::vector<std::int16_t>& out);

// 0 for silence, else the peak in decibels below full scale mapped so that
// -60 dB and lower give 0 and full scale gives 1.
float packet_level(std::span<const std::int16_t> samples);

} // namespace pivra
