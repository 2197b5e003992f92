#pragma once
// A 16-bit mono PCM WAV file written while it records: the samples go through
// an 8 KiB buffer and the 44-byte header is rewritten as the data grows, so a
// file cut off at any moment is a playable WAV at most a rewrite behind.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

#include "core/base/result.h"

namespace pivra {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::uint32_t kWavMaxLength = 0xFFFFFFFFu;

// The header for `data_length` bytes of samples at `rate` Hz; the RIFF length
// saturates at 4294967295 where data_length + 36 would not fit.
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t rate, std::uint32_t data_length);

class WavWriter {
 public:
  // Creates (or truncates) the file; its first content is the header of an
  // empty recording. Errors are the system's text.
  static Result<WavWriter> create(const std::filesystem::path& path, std::uint32_t rate);
  WavWriter(WavWriter&& other) noexcept;
  WavWriter& operator=(WavWriter&&) = delete;
  ~WavWriter();

  // Appends samples; data_length grows by their bytes, saturating.
  Status append(std::span<const std::int16_t> samples);
  // Puts the header for the data so far at the start and returns to the end.
  Status write_header();
  // The last header, then flushed and closed; the writer is spent afterwards.
  Status finish();

  std::uint32_t data_length() const { return data_length_; }

 private:
  WavWriter(std::FILE* file, std::uint32_t rate) : file_(file), rate_(rate) {}

  std::FILE* file_ = nullptr;
  std::uint32_t rate_ = 0;
  std::uint32_t data_length_ = 0;
};

} // namespace pivra
