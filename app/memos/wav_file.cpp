/*
 * Writes 16-bit mono samples behind a 44-byte header that is patched in place as the data grows.
 * create() opens and checks the file and writes a header for no data, append() adds samples and
 * counts their bytes, and write_header() brings the header up to that count. finish() does so a
 * last time and closes. The writer owns the stream; a null file_ marks one that was moved from or
 * finished, which may then just be destroyed.
 */
#include "app/memos/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/os_error.h"

namespace pivra {
namespace {

constexpr std::size_t kWriteBuffer = 8192;

void put_u16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xff);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xff);
}

// The sum is made in 64 bits so that a wrap can't go unnoticed: 0xFFFFFFF0 + 36 would become 0x14
// in 32 bits, but gives kWavMaxLength here.
std::uint32_t saturating_add(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t sum = static_cast<std::uint64_t>(a) + b;
  return sum > kWavMaxLength ? kWavMaxLength : static_cast<std::uint32_t>(sum);
}

Error last_os_error() { return Error{os_error_text(errno)}; }

} // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t rate, std::uint32_t data_length) {
  std::array<std::uint8_t, kWavHeaderBytes> header{};
  std::uint8_t* h = header.data();
  std::memcpy(h, "RIFF", 4);
  // The RIFF length counts what follows its own field: the 44 header bytes less the first 8, plus
  // the samples. 100 bytes of data give 136.
  put_u32(h + 4, saturating_add(data_length, 36));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  put_u16(h + 20, 1);  // PCM
  put_u16(h + 22, 1);  // one channel
  put_u32(h + 24, rate);
  // Bytes per second: two for each sample, so 96000 at 48000 Hz.
  put_u32(h + 28, rate * 2u);
  put_u16(h + 32, 2);
  put_u16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data_length);
  return header;
}

Result<WavWriter> WavWriter::create(const std::filesystem::path& path, std::uint32_t rate) {
  // Never through a link at the name, and never into a FIFO or device.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return last_os_error();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // close() may overwrite errno, so the code is kept first.
    const int code = errno;
    ::close(fd);
    return Error{os_error_text(code)};
  }
  // Thanks to O_NONBLOCK a FIFO without a reader fails at open instead of hanging; one that has a
  // reader gets as far as this check.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error{"Not a regular file"};
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int code = errno;
    ::close(fd);
    return Error{os_error_text(code)};
  }
  std::setvbuf(file, nullptr, _IOFBF, kWriteBuffer);
  // From here the writer owns the stream, so the early return below closes it through the
  // destructor.
  WavWriter writer(file, rate);
  const auto header = wav_header(rate, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return last_os_error();
  return writer;
}

WavWriter::WavWriter(WavWriter&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), rate_(other.rate_), data_length_(other.data_length_) {}

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

Status WavWriter::append(std::span<const std::int16_t> samples) {
  // The file is little-endian, as is every machine this runs on.
  static_assert(std::endian::native == std::endian::little);
  if (samples.empty()) return {};
  if (std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_) != samples.size()) {
    return last_os_error();
  }
  // Counted after the whole write succeeded, so the header does not claim samples from a failed
  // append.
  data_length_ = saturating_add(data_length_, samples.size_bytes());
  return {};
}

Status WavWriter::write_header() {
  if (std::fflush(file_) != 0) return last_os_error();
  // Rewriting the header leaves the position at byte 44. Without the way back to `end`, the next
  // append would overwrite the first samples.
  const long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return last_os_error();
  const auto header = wav_header(rate_, data_length_);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) return last_os_error();
  if (std::fseek(file_, end, SEEK_SET) != 0 || std::fflush(file_) != 0) return last_os_error();
  return {};
}

Status WavWriter::finish() {
  Status written = write_header();
  // file_ is emptied before the close so that the destructor does not close the stream again. If
  // both steps fail, the header's error is the one returned.
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0 && written) return last_os_error();
  return written;
}

} // namespace pivra
