/*
 * Turns a monitor's raw EDID bytes into a short description. The bytes have to pass the length,
 * header and checksum tests in read_edid before a field is read, so its fixed offsets stay inside
 * the 128-byte block. Name and diagonal can each be missing, and monitor_description words its
 * result by which of them are there.
 */
#include "app/platform/edid.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace pivra {
namespace {

constexpr std::size_t kBaseBlock = 128;
// The length is given because the text starts with a zero byte; measured as a C string it would be
// empty.
constexpr std::string_view kHeader{"\x00\xff\xff\xff\xff\xff\xff\x00", 8};
constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptorSize = 18;
constexpr std::uint8_t kNameTag = 0xFC;

std::uint8_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

// Printable ASCII up to the line feed that ends it, without the padding.
std::optional<std::string> descriptor_text(std::string_view bytes, std::size_t at) {
  std::string text;
  for (std::size_t i = at + 5; i < at + kDescriptorSize; ++i) {
    const std::uint8_t c = byte_at(bytes, i);
    if (c == 0x0A) break;
    if (c >= 0x20 && c < 0x7F) text += static_cast<char>(c);
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::optional<EdidFacts> read_edid(std::string_view bytes) {
  if (bytes.size() < kBaseBlock || bytes.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  std::uint8_t sum = 0;
  // The sum wraps at 256, and a valid block, its checksum byte included, comes to 0.
  for (std::size_t i = 0; i < kBaseBlock; ++i) sum = static_cast<std::uint8_t>(sum + byte_at(bytes, i));
  if (sum != 0) return std::nullopt;

  EdidFacts facts;
  // Both sizes, or the pair encodes an aspect ratio (projectors) and there is no size.
  const int width_cm = byte_at(bytes, 21);
  const int height_cm = byte_at(bytes, 22);
  if (width_cm > 0 && height_cm > 0) {
    // For 60 by 34 cm the diagonal is about 68.96 cm, or 27.15 inches, which rounds to 27.
    facts.diagonal_inches = static_cast<int>(std::lround(std::hypot(width_cm, height_cm) / 2.54));
  }
  // Visits offsets 54, 72, 90 and 108; the last slot ends at byte 125, short of the checksum at
  // 127.
  for (std::size_t at = kFirstDescriptor; at + kDescriptorSize <= kBaseBlock - 1; at += kDescriptorSize) {
    const bool display_descriptor = byte_at(bytes, at) == 0 && byte_at(bytes, at + 1) == 0 && byte_at(bytes, at + 2) == 0;
    if (display_descriptor && byte_at(bytes, at + 3) == kNameTag) {
      facts.name = descriptor_text(bytes, at);
      break;
    }
  }
  return facts;
}

std::string monitor_description(std::string_view output, const std::optional<EdidFacts>& edid, const ScreenRect& area) {
  if (!edid || (!edid->name && !edid->diagonal_inches)) return std::string(output);
  const std::string pixels = fmt::format("{}×{}", area.width, area.height);
  if (!edid->name) return fmt::format("{}-inch display · {}", *edid->diagonal_inches, pixels);
  if (!edid->diagonal_inches) return fmt::format("{} · {}", *edid->name, pixels);
  return fmt::format("{} · {}-inch · {}", *edid->name, *edid->diagonal_inches, pixels);
}

} // namespace pivra
