#include "app/clipboard/bmp_file.h"

#include <cstdint>

namespace pivra {
namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;

std::uint64_t little_endian(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Bytes of the bitmap's header, colour masks and palette: where its pixels start.
std::optional<std::uint64_t> pixel_offset(std::string_view dib) {
  if (dib.size() < 4) return std::nullopt;
  const std::uint64_t header = little_endian(dib, 0, 4);
  if (header == 12) {  // the old core header: 3-byte palette entries
    if (dib.size() < 12) return std::nullopt;
    const std::uint64_t depth = little_endian(dib, 10, 2);
    return header + (depth <= 8 ? (std::uint64_t{1} << depth) * 3 : 0);
  }
  if (header < 40 || dib.size() < 40) return std::nullopt;
  const std::uint64_t depth = little_endian(dib, 14, 2);
  const std::uint64_t compression = little_endian(dib, 16, 4);
  const std::uint64_t used = little_endian(dib, 32, 4);
  std::uint64_t masks = 0;
  if (header == 40 && compression == 3) masks = 12;  // BI_BITFIELDS
  if (header == 40 && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
  const std::uint64_t colours = used != 0 ? used : (depth <= 8 ? std::uint64_t{1} << depth : 0);
  if (colours > 65536) return std::nullopt;
  return header + masks + colours * 4;
}

void put_little_endian(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::optional<std::string> bmp_file_from_dib(std::string_view dib) {
  const auto offset = pixel_offset(dib);
  if (!offset || *offset > dib.size()) return std::nullopt;
  const std::uint64_t total = kFileHeaderBytes + dib.size();
  if (total > UINT32_MAX) return std::nullopt;
  std::string file = "BM";
  put_little_endian(file, total, 4);
  put_little_endian(file, 0, 4);
  put_little_endian(file, kFileHeaderBytes + *offset, 4);
  file.append(dib);
  return file;
}

std::optional<std::string> dib_from_bmp_file(std::string_view file) {
  if (file.size() < kFileHeaderBytes || file.substr(0, 2) != "BM") return std::nullopt;
  const std::string_view dib = file.substr(kFileHeaderBytes);
  const auto offset = pixel_offset(dib);
  const std::uint64_t pixels_at = little_endian(file, 10, 4);
  if (!offset || *offset > dib.size() || pixels_at < kFileHeaderBytes + *offset || pixels_at > file.size()) {
    return std::nullopt;
  }
  std::string out(dib.substr(0, *offset));
  out.append(file.substr(pixels_at));
  return out;
}

} // namespace pivra
