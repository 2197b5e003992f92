/*
 * Checks the PNG codec from three sides: the exact chunks that encode_png writes, the inputs that
 * both directions refuse, and decoding of files made elsewhere. Small helpers take a PNG apart
 * into chunks and build chunks with valid checksums, so a test can craft an oversized header or an
 * animation by hand. varied_picture supplies pixels for round trips. The last test runs
 * ImageMagick's convert and compares raw RGBA bytes with it.
 */
#include "app/png/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// The inner cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
// bytes. The caller makes sure that four bytes follow at.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

void put_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

struct Chunk {
  std::string type;
  std::string data;
};

// Starts after the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
// checksum, 4 each. IHDR with 13 data bytes therefore moves at from 8 to 33. Checksums are not
// verified.
std::vector<Chunk> chunks_of(std::string_view png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = big_endian(png, at);
    chunks.push_back({std::string(png.substr(at + 4, 4)), std::string(png.substr(at + 8, length))});
    at += 12 + length;
  }
  return chunks;
}

// The checksum covers type and data but not the length, which is why these two are joined first.
std::string chunk(const std::string& type, const std::string& data) {
  std::string out;
  put_big_endian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_big_endian(out, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return out;
}

// The explicit length leaves out the literal's closing null.
const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// All four channels change with position, so swapped channels or shifted rows show up in a
// comparison. Pixel x = 2, y = 1 is 15, 13, 88, 253; larger values wrap at 256.
PixelBuffer varied_picture(std::uint32_t width, std::uint32_t height) {
  PixelBuffer picture{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.pixels += static_cast<char>(x * 7 + y);
      picture.pixels += static_cast<char>(y * 13);
      picture.pixels += static_cast<char>((x * y) ^ 0x5A);
      picture.pixels += static_cast<char>(255 - x);
    }
  }
  return picture;
}

TEST(EncodePng, OneRedPixelHasTheFixedHeaderAndDecodesBack) {
  // The length 4 is needed because the pixel contains zero bytes, which would end a plain C
  // string.
  const auto png = encode_png({1, 1, std::string("\xFF\x00\x00\xFF", 4)});
  ASSERT_TRUE(png);
  const auto chunks = chunks_of(*png);
  ASSERT_FALSE(chunks.empty());
  const std::string& ihdr = chunks.front().data;
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(big_endian(ihdr, 0), 1u);
  EXPECT_EQ(big_endian(ihdr, 4), 1u);
  // After width and height come bit depth 8, colour type 6 (RGBA), then compression, filter and
  // interlace methods, all 0.
  EXPECT_EQ(ihdr.substr(8), std::string("\x08\x06\x00\x00\x00", 5));
  const auto back = decode_png_rgba(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (PixelBuffer{1, 1, std::string("\xFF\x00\x00\xFF", 4)}));
}

TEST(EncodePng, WritesOnlyTheThreeChunksAndNeverTheNoneFilter) {
  const PixelBuffer picture = varied_picture(61, 40);
  const auto png = encode_png(picture);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(0, 8), kSignature);
  std::string types, deflated;
  for (const Chunk& c : chunks_of(*png)) {
    // The compressed data may be split over several IDAT chunks, so a type equal to the last one
    // noted is not added again; the data of all of them is joined to one zlib stream.
    if (types.empty() || types.substr(types.size() - 4) != c.type) types += c.type;
    if (c.type == "IDAT") deflated += c.data;
  }
  EXPECT_EQ(types, "IHDRIDATIEND");
  // zlib header: deflate with the default compression levels' flag
  EXPECT_EQ(static_cast<unsigned char>(deflated[0]) & 0x0F, 8);
  // The top two bits of the second byte name the level class; level 6 belongs to class 2.
  EXPECT_EQ((static_cast<unsigned char>(deflated[1]) >> 6) & 3, 2);
  // Each row is preceded by its filter byte: 1 + 61 * 4 = 245, so 40 rows inflate to 9800 bytes.
  const std::size_t row = 1 + 61 * 4;
  std::string filtered(row * 40, '\0');
  uLongf length = filtered.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(filtered.data()), &length,
                       reinterpret_cast<const Bytef*>(deflated.data()), deflated.size()),
            Z_OK);
  ASSERT_EQ(length, filtered.size());
  // The filter byte stands at the start of each row, and 0 would mean None.
  for (std::size_t y = 0; y < 40; ++y) EXPECT_NE(filtered[y * row], 0) << "row " << y;
  EXPECT_EQ(decode_png_rgba(*png), picture);
}

TEST(EncodePng, RefusesEmptyPicturesAndWrongLengths) {
  const PixelBuffer good = varied_picture(3, 2);
  struct Case {
    const char* name;
    PixelBuffer picture;
  } cases[] = {
      {"one byte short", {3, 2, good.pixels.substr(1)}},
      {"one byte over", {3, 2, good.pixels + "x"}},
      {"no width", {0, 2, ""}},
      {"no height", {3, 0, ""}},
      {"size overflows 32 bits", {0x10000, 0x10000, ""}},
  };
  for (const Case& c : cases) EXPECT_FALSE(encode_png(c.picture)) << c.name;
}

TEST(DecodePngRgba, GivesNothingForBytesThatAreNotAWholePicture) {
  const std::string png = *encode_png(varied_picture(20, 20));
  std::string ihdr;
  // Width and height of a valid RGBA header that promises 40 GB of pixels. The whole file has 8 +
  // 25 + 20 + 12 = 65 bytes, so the refusal has to come from the size check and not from the
  // length of the input.
  put_big_endian(ihdr, 100000);
  put_big_endian(ihdr, 100000);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  const std::string huge = kSignature + chunk("IHDR", ihdr) + chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                           chunk("IEND", "");
  ASSERT_LE(huge.size(), 100u);
  std::string damaged = png;
  damaged[40] ^= 0x10;  // inside the compressed rows: the chunk's checksum fails
  // Cutting 12 bytes removes exactly IEND, which has no data. The rows are still complete then, so
  // it is the png_read_end call that has to notice.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a JPEG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 24)},
      {"the signature alone", kSignature},
      {"cut in half", png.substr(0, png.size() / 2)},
      {"without IEND", png.substr(0, png.size() - 12)},
      {"a flipped bit", damaged},
      {"100000 x 100000 in under 100 bytes", huge},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_png_rgba(c.bytes)) << c.name;
  // The picture takes 1600 bytes once decoded: a limit of 1599 refuses it, 1600 lets it through.
  EXPECT_FALSE(decode_png_rgba(png, 20 * 20 * 4 - 1)) << "one byte over a given limit";
  EXPECT_TRUE(decode_png_rgba(png, 20 * 20 * 4)) << "exactly at a given limit";
}

TEST(DecodePngRgba, ReadsTheFirstFrameOfAnAnimation) {
  const PixelBuffer first = varied_picture(5, 4);
  PixelBuffer second = first;
  // Every byte is inverted, so a decoder that took or blended in the second frame could not match
  // the first.
  for (char& byte : second.pixels) byte = static_cast<char>(~byte);
  const auto one = chunks_of(*encode_png(first));
  const auto two = chunks_of(*encode_png(second));
  auto numbers = [](std::initializer_list<std::uint32_t> values) {
    std::string out;
    for (std::uint32_t v : values) put_big_endian(out, v);
    return out;
  };
  const std::string frame_tail("\x00\x01\x00\x0A\x00\x00", 6);  // delay 1/10 s, no disposal, source blend
  // acTL announces 2 frames and endless looping. fcTL carries the sequence number, width 5, height
  // 4 and the offsets, followed by the frame tail.
  std::string animated = kSignature + chunk("IHDR", one[0].data) + chunk("acTL", numbers({2, 0})) +
                         chunk("fcTL", numbers({0, 5, 4, 0, 0}) + frame_tail);
  // The first frame is stored as ordinary IDAT, which is what a reader without animation support
  // shows.
  for (const Chunk& c : one) {
    if (c.type == "IDAT") animated += chunk("IDAT", c.data);
  }
  animated += chunk("fcTL", numbers({1, 5, 4, 0, 0}) + frame_tail);
  // fcTL and fdAT share one count: the two fcTL chunks used 0 and 1, so the frame data goes on
  // from 2.
  std::uint32_t sequence = 2;
  for (const Chunk& c : two) {
    // fdAT is IDAT data with a sequence number in front.
    if (c.type == "IDAT") animated += chunk("fdAT", numbers({sequence++}) + c.data);
  }
  animated += chunk("IEND", "");
  EXPECT_EQ(decode_png_rgba(animated), first);
}

// Pictures written by ImageMagick in the forms other programs put on the
// clipboard decode to the pixels ImageMagick itself reads from them.
TEST(DecodePngRgba, MatchesImageMagickOnItsOwnFiles) {
  TempFolder folder;
  std::string source;
  for (int i = 0; i < 37 * 23; ++i) {
    const int x = i % 37, y = i / 37;
    // Mixes transparent, half-transparent and opaque pixels: x = 5, y = 0 gives 0, x = 3, y = 0
    // gives 128, x = 1, y = 0 gives 255.
    const unsigned char alpha = (x + y) % 5 == 0 ? 0 : (x % 3 == 0 ? 128 : 255);
    source += {static_cast<char>(x * 6), static_cast<char>(y * 11), static_cast<char>((x * y) & 0xFF),
               static_cast<char>(alpha)};
  }
  write_test_file(folder / "source.rgba", source);
  std::string four_colours;
  // Four colours fit a palette without loss, and their alphas 255, 128 and 0 make the palette need
  // tRNS. The explicit length keeps the zero bytes.
  for (int i = 0; i < 16; ++i) {
    const char* colours[] = {"\xFF\x00\x00\xFF", "\x00\xFF\x00\x80", "\x00\x00\xFF\x00", "\x0A\x14\x1E\xFF"};
    four_colours.append(colours[i % 4], 4);
  }
  write_test_file(folder / "four.rgba", four_colours);
  // The width 37 leaves 2-bit rows ending inside a byte (74 bits), and neither 37 nor 23 divides
  // evenly into interlace passes.
  struct Case {
    const char* name;
    std::vector<std::string> convert;  // arguments after the source
    std::string source;
    std::string size;
  } cases[] = {
      {"16-bit RGB", {"-alpha", "off", "-depth", "16", "-define", "png:color-type=2"}, "source.rgba", "37x23"},
      {"16-bit RGBA", {"-depth", "16", "-define", "png:color-type=6"}, "source.rgba", "37x23"},
      {"palette with tRNS", {"-type", "PaletteAlpha"}, "four.rgba", "4x4"},
      {"2-bit grey", {"-colorspace", "gray", "-define", "png:bit-depth=2", "-define", "png:color-type=0"}, "source.rgba", "37x23"},
      {"8-bit grey", {"-colorspace", "gray", "-define", "png:color-type=0"}, "source.rgba", "37x23"},
      {"grey with alpha", {"-colorspace", "gray", "-define", "png:color-type=4"}, "source.rgba", "37x23"},
      {"interlaced RGBA", {"-interlace", "PNG", "-define", "png:color-type=6"}, "source.rgba", "37x23"},
  };
  for (const Case& c : cases) {
    const std::string file = (folder / (std::string("case.png"))).string();
    // Raw RGBA has no header, so size and depth must stand before the source. The case's own
    // arguments follow it and shape the output.
    std::vector<std::string> make{"/usr/bin/convert", "-size", c.size, "-depth", "8", "rgba:" + (folder / c.source).string()};
    make.insert(make.end(), c.convert.begin(), c.convert.end());
    make.push_back("png:" + file);
    ASSERT_EQ(test::run_tool(make, {}).exit_code, 0) << c.name;
    // The reference is read back from the PNG itself and not taken from the source, because
    // turning it grey or to fewer bits has already changed the pixels.
    const auto expected = test::run_tool({"/usr/bin/convert", file, "-depth", "8", "rgba:-"}, {});
    ASSERT_EQ(expected.exit_code, 0) << c.name;
    const auto decoded = decode_png_rgba(read_test_file(file));
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->pixels.size(), expected.out.size()) << c.name;
    // Compared as a bool so that a mismatch does not print thousands of raw bytes.
    EXPECT_TRUE(decoded->pixels == expected.out) << c.name;
  }
}

} // namespace
} // namespace pivra
