/*
 * Turns packets in the microphone's format into 16-bit mono samples and measures how loud they
 * are. convert_frames reads each channel as a float, averages the frame and rounds once at the
 * end; packet_level then works on those finished samples. The functions keep no state, so packets
 * can be handled one by one.
 */
#include "app/memos/memo_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pivra {
namespace {

// Integers are divided by the size of their negative range, so the lowest value is exactly -1 and
// the highest stays just below 1.
float read_sample(const std::uint8_t* at, SampleFormat format) {
  switch (format) {
    case SampleFormat::s16: {
      const auto value = static_cast<std::int16_t>(at[0] | (at[1] << 8));
      return static_cast<float>(value) / 32768.0f;
    }
    case SampleFormat::s24: {
      // Bytes 00 ff ff make 0xFFFF00; bit 23 is set, so the top byte is filled and the value is
      // -256.
      std::uint32_t bits = at[0] | (at[1] << 8) | (static_cast<std::uint32_t>(at[2]) << 16);
      if (bits & 0x800000u) bits |= 0xFF000000u;  // sign extension
      return static_cast<float>(static_cast<std::int32_t>(bits)) / 8388608.0f;
    }
    case SampleFormat::s32: {
      std::int32_t value = 0;
      // Copied because `at` need not be aligned for a 32-bit read.
      std::memcpy(&value, at, 4);
      return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    case SampleFormat::f32: {
      float value = 0;
      std::memcpy(&value, at, 4);
      return value;
    }
  }
  return 0;
}

std::int16_t to_sample(float mixed) {
  // NaN from a broken float stream counts as silence.
  if (std::isnan(mixed)) return 0;
  // clamp lets NaN through, and casting NaN to an integer is undefined, so the check above has to
  // come first.
  const float scaled = std::clamp(mixed, -1.0f, 1.0f) * 32767.0f;
  const float rounded = std::round(scaled);  // half away from zero
  return static_cast<std::int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

} // namespace

std::size_t bytes_per_sample(SampleFormat format) {
  switch (format) {
    case SampleFormat::s16: return 2;
    case SampleFormat::s24: return 3;
    case SampleFormat::s32:
    case SampleFormat::f32: return 4;
  }
  return 2;
}

void convert_frames(const std::uint8_t* data, std::size_t frames, const CaptureFormat& format,
                    std::vector<std::int16_t>& out) {
  // Still adds one sample for each frame, so a gap keeps its length in the memo.
  if (!data || format.channels == 0) {
    out.insert(out.end(), frames, 0);
    return;
  }
  const std::size_t sample_bytes = bytes_per_sample(format.format);
  const std::size_t frame_bytes = sample_bytes * format.channels;
  out.reserve(out.size() + frames);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const std::uint8_t* at = data + frame * frame_bytes;
    float sum = 0;
    for (std::uint32_t channel = 0; channel < format.channels; ++channel) {
      sum += read_sample(at + channel * sample_bytes, format.format);
    }
    out.push_back(to_sample(sum / static_cast<float>(format.channels)));
  }
}

float packet_level(std::span<const std::int16_t> samples) {
  int peak = 0;
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
  for (const std::int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  // Keeps zero away from the logarithm.
  if (peak == 0) return 0;
  const float db = 20.0f * std::log10(static_cast<float>(peak) / 32768.0f);
  return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

} // namespace pivra
