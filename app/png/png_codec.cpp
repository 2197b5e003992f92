/*
 * Converts between RGBA pixel buffers and PNG bytes in memory through libpng. The public functions
 * check their input and own the buffers and row pointers; write_png and read_png run the libpng
 * calls and turn its errors into false. Data passes through callbacks that append to an Output or
 * read from an Input, which libpng hands back as its io pointer. No state outlives a call.
 */
#include "app/png/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace pivra {
namespace {

// libpng reports errors by longjmp, silently: neither its errors nor its
// warnings are of use to callers.
[[noreturn]] void jump_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

struct Output {
  std::string bytes;
  bool failed = false;
};

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  try {
    out->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    out->failed = true;
    png_error(png, "out of memory");
  }
}

// Output is already in memory. A null flush callback would make libpng use its default, which
// treats the io pointer as a FILE.
void flush_nothing(png_structp) {}

struct Input {
  std::string_view bytes;
  std::size_t offset = 0;
};

void take_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  // offset never passes the size, so the subtraction cannot wrap, whereas offset + length could.
  // With 10 bytes, offset 8 and a request for 4, 2 < 4 ends the read.
  if (in->bytes.size() - in->offset < length) png_error(png, "truncated");
  std::memcpy(data, in->bytes.data() + in->offset, length);
  in->offset += length;
}

// Only plain locals live between setjmp and the libpng calls, so a longjmp
// out of libpng skips no destructor.
bool write_png(const PixelBuffer& picture, png_bytepp rows, Output& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 the first time. A later libpng error comes back to this line with 1, and the
  // structs are freed here; a null info takes the same way out before setjmp is reached.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append_bytes, flush_nothing);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Reads the header, sets every image up to come out as 8-bit RGBA, checks
// the size against `limit`, then reads the rows into `picture`.
bool read_png(Input& in, std::size_t limit, PixelBuffer& picture, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &in, take_bytes);
  // Bounds the memory libpng may take for a single chunk, before the picture's size is known.
  png_set_chunk_malloc_max(png, limit);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte to pixels that have none at this point; pixels with alpha keep
  // theirs.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Has to follow the conversions above, so that the row size below is that of the converted rows.
  // A 2-bit grey row of 37 pixels takes 10 bytes in the file, but 148 here.
  png_read_update_info(png, info);
  const std::uint64_t row_bytes = png_get_rowbytes(png, info);
  const std::uint64_t total = row_bytes * static_cast<std::uint64_t>(height);
  // Checked before any pixel memory is taken. A header claiming 100000 x 100000 gives
  // 40,000,000,000 bytes in 64-bit arithmetic and is refused by the default limit of 67,108,864.
  if (width == 0 || height == 0 || row_bytes != static_cast<std::uint64_t>(width) * 4 || total > limit) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Both buffers belong to decode_png_rgba, so a longjmp during the row reads skips no destructor
  // of theirs, and a half-filled picture is dropped there.
  try {
    picture.pixels.resize(total);
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    // Taken after the resize, which may move the pixels; pixels must not change size again until
    // the read ends.
    rows[y] = reinterpret_cast<png_bytep>(picture.pixels.data() + y * row_bytes);
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);  // a stream cut before IEND is refused
  png_destroy_read_struct(&png, &info, nullptr);
  picture.width = width;
  picture.height = height;
  return true;
}

} // namespace

std::optional<std::string> encode_png(const PixelBuffer& picture) {
  if (picture.width == 0 || picture.height == 0) return std::nullopt;
  // Widened before multiplying: 65536 x 65536 needs 2^34 bytes, which in 32 bits would come out as
  // 0 and match an empty pixel string.
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(picture.width) * 4;
  if (picture.pixels.size() != row_bytes * picture.height) return std::nullopt;
  try {
    std::vector<png_bytep> rows(picture.height);
    // libpng wants non-const row pointers, though writing only reads from them.
    auto* base = reinterpret_cast<png_bytep>(const_cast<char*>(picture.pixels.data()));
    for (std::uint32_t y = 0; y < picture.height; ++y) rows[y] = base + y * row_bytes;
    Output out;
    if (!write_png(picture, rows.data(), out) || out.failed) return std::nullopt;
    return std::move(out.bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<PixelBuffer> decode_png_rgba(std::string_view bytes, std::size_t limit) {
  // The length test comes first because png_sig_cmp reads 8 bytes.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return std::nullopt;
  Input in{bytes};
  PixelBuffer picture;
  std::vector<png_bytep> rows;
  if (!read_png(in, limit, picture, rows)) return std::nullopt;
  return picture;
}

} // namespace pivra
