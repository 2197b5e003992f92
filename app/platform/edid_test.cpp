#include "app/platform/edid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pivra {
namespace {

// A base block with the given picture size and, when `name` is given, a
// monitor name descriptor in the second slot; the checksum made right.
std::string edid_block(int width_cm, int height_cm, std::optional<std::string> name) {
  std::string bytes(128, '\0');
  const std::string header{"\x00\xff\xff\xff\xff\xff\xff\x00", 8};
  bytes.replace(0, header.size(), header);
  bytes[18] = 1;
  bytes[19] = 4;
  bytes[21] = static_cast<char>(width_cm);
  bytes[22] = static_cast<char>(height_cm);
  if (name) {
    const std::size_t at = 54 + 18;
    bytes[at + 3] = static_cast<char>(0xFC);
    std::string text = *name + "\n";
    text.resize(13, ' ');
    bytes.replace(at + 5, 13, text);
  }
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 127; ++i) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(bytes[i]));
  bytes[127] = static_cast<char>(static_cast<std::uint8_t>(256 - sum));
  return bytes;
}

TEST(Edid, DescribesTheMonitorByNameAndSizeAndFallsBackToTheOutput) {
  const ScreenRect area{0, 0, 2560, 1440};
  struct Case {
    std::string bytes;
    std::string expected;
  };
  std::string corrupt = edid_block(60, 34, "DELL U2720Q");
  corrupt[100] = 'x';
  for (const Case& c : std::vector<Case>{
           {edid_block(60, 34, "DELL U2720Q"), "DELL U2720Q · 27-inch · 2560×1440"},
           {edid_block(60, 34, std::nullopt), "27-inch display · 2560×1440"},
           // A projector's aspect ratio is no size.
           {edid_block(0, 79, "EPSON PJ"), "EPSON PJ · 2560×1440"},
           {edid_block(0, 0, std::nullopt), "DP-1"},
           {"", "DP-1"},
           {corrupt, "DP-1"},
           {edid_block(60, 34, "DELL U2720Q").substr(0, 100), "DP-1"},
           // An extension block after the base block changes nothing.
           {edid_block(31, 17, "  Panel ") + std::string(128, '\x02'), "Panel · 14-inch · 2560×1440"},
       }) {
    EXPECT_EQ(monitor_description("DP-1", read_edid(c.bytes), area), c.expected) << c.expected;
  }
}

} // namespace
} // namespace pivra
