/*
 * Builds bitmap blocks byte by byte and checks what pixels_from_dib makes of them. dib() writes
 * the header through put() and appends masks and pixels unchecked, so a test can let the header
 * claim more than the block holds. Pixel values are small distinct numbers, which makes a swapped
 * channel or row show up in the comparison.
 */
#include "app/snip/dib_picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace pivra {
namespace {

// Little-endian, lowest byte first: put(out, 24, 2) appends 18 00.
void put(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A bitmap header of `header_size` bytes (the rest zero), then `extra` bytes
// (colour masks), then `pixels` as stored.
std::string dib(std::uint32_t header_size, std::int32_t width, std::int32_t height, std::uint16_t depth,
                std::uint32_t compression, const std::string& pixels, const std::string& extra = {}) {
  std::string out;
  put(out, header_size, 4);
  put(out, static_cast<std::uint32_t>(width), 4);
  put(out, static_cast<std::uint32_t>(height), 4);
  put(out, 1, 2);
  put(out, depth, 2);
  put(out, compression, 4);
  // The fields above take 20 bytes; the max keeps a smaller `header_size` from cutting them off.
  out.resize(std::max<std::size_t>(out.size(), header_size), '\0');
  return out + extra + pixels;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Stored rows of a 2 × 2 24-bit picture: each row 6 bytes padded to 8.
const std::string kRowA = bytes({1, 2, 3, 4, 5, 6, 0, 0});     // BGR BGR pad
const std::string kRowB = bytes({7, 8, 9, 10, 11, 12, 0, 0});  // BGR BGR pad

TEST(DibPicture, RowOrderChannelsAndPadding) {
  const auto bottom_up = pixels_from_dib(dib(40, 2, 2, 24, 0, kRowA + kRowB));
  // Negative height and swapped rows describe the same picture, so both blocks must give equal
  // buffers.
  const auto top_down = pixels_from_dib(dib(40, 2, -2, 24, 0, kRowB + kRowA));
  ASSERT_TRUE(bottom_up);
  EXPECT_EQ(bottom_up->width, 2u);
  EXPECT_EQ(bottom_up->height, 2u);
  // The top row of a bottom-up bitmap is the last one stored.
  EXPECT_EQ(bottom_up->pixels, bytes({9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
  EXPECT_EQ(top_down, bottom_up);
}

TEST(DibPicture, AlphaOfThirtyTwoBitPictures) {
  const auto all_zero = pixels_from_dib(dib(40, 2, 1, 32, 0, bytes({1, 2, 3, 0, 4, 5, 6, 0})));
  ASSERT_TRUE(all_zero);
  EXPECT_EQ(all_zero->pixels, bytes({3, 2, 1, 255, 6, 5, 4, 255}));
  // The single 9 is enough to make the first pixel's 0 count as real transparency.
  const auto some = pixels_from_dib(dib(40, 2, 1, 32, 0, bytes({1, 2, 3, 0, 4, 5, 6, 9})));
  ASSERT_TRUE(some);
  EXPECT_EQ(some->pixels, bytes({3, 2, 1, 0, 6, 5, 4, 9}));
}

TEST(DibPicture, BitFieldMasksFollowOnlyTheShortHeader) {
  const std::string pixel = bytes({10, 20, 30, 40});
  const std::string masks(12, '\x7F');  // never read
  // Pixels start at 40 + 12 = 52 here and at 124 with the long header. Leaving the masks out makes
  // a block of 44 bytes, short of the 56 needed.
  const auto short_header = pixels_from_dib(dib(40, 1, 1, 32, 3, pixel, masks));
  ASSERT_TRUE(short_header);
  EXPECT_EQ(short_header->pixels, bytes({30, 20, 10, 40}));
  const auto long_header = pixels_from_dib(dib(124, 1, 1, 32, 3, pixel));
  ASSERT_TRUE(long_header);
  EXPECT_EQ(long_header->pixels, bytes({30, 20, 10, 40}));
  // Without the masks the rows do not fit.
  EXPECT_FALSE(pixels_from_dib(dib(40, 1, 1, 32, 3, pixel)));
}

TEST(DibPicture, SizeLimits) {
  // 16,384 × 3 = 49,152 bytes is already a multiple of 4, so the row needs no padding.
  const auto widest = pixels_from_dib(dib(40, 16384, 1, 24, 0, std::string(16384 * 3, '\0')));
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->pixels.size(), 16384u * 4);
  // Both blocks are long enough for their rows (16,385 × 3 + 1 = 49,156 is the padded row), so the
  // side limit alone refuses them.
  EXPECT_FALSE(pixels_from_dib(dib(40, 16385, 1, 24, 0, std::string(16385 * 3 + 1, '\0'))));
  EXPECT_FALSE(pixels_from_dib(dib(40, 1, -16385, 24, 0, std::string(16385 * 4, '\0'))));
}

TEST(DibPicture, HostileHeadersArePassedOver) {
  const std::string one_pixel = bytes({1, 2, 3, 4});
  struct Case {
    const char* what;
    std::string block;
  };
  // A full block here is 44 bytes, a 40-byte header and one 32-bit pixel. The short one stops at
  // 19, one byte before the compression field ends; 2 × 2 pixels would need 56. The last case
  // passes the side limit on both sides but claims 2^30 bytes of rows, so it is the fit check that
  // refuses it.
  const Case cases[] = {
      {"short block", dib(40, 1, 1, 32, 0, one_pixel).substr(0, 19)},
      {"rows past the end", dib(40, 2, 2, 32, 0, one_pixel)},
      {"height INT32_MIN", dib(40, 1, INT32_MIN, 32, 0, one_pixel)},
      {"height 0", dib(40, 1, 0, 32, 0, one_pixel)},
      {"width 0", dib(40, 0, 1, 32, 0, one_pixel)},
      {"negative width", dib(40, -1, 1, 32, 0, one_pixel)},
      {"header near 2^32", dib(40, 1, 1, 32, 0, one_pixel).replace(0, 4, bytes({0xF0, 0xFF, 0xFF, 0xFF}))},
      {"header under 40", dib(40, 1, 1, 32, 0, one_pixel).replace(0, 4, bytes({12, 0, 0, 0}))},
      {"16 bits", dib(40, 1, 1, 16, 0, one_pixel)},
      {"8 bits", dib(40, 1, 1, 8, 0, one_pixel)},
      {"run-length compressed", dib(40, 1, 1, 32, 1, one_pixel)},
      {"PNG compressed", dib(40, 1, 1, 32, 5, one_pixel)},
      {"widest side times the tallest", dib(40, 16384, 16384, 32, 0, one_pixel)},
  };
  for (const Case& c : cases) EXPECT_FALSE(pixels_from_dib(c.block)) << c.what;
}

} // namespace
} // namespace pivra
