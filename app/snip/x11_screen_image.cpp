/*
 * Reads a rectangle of the root window over XCB and turns it into RGBA bytes. The rectangle is
 * first cut to the screen, then the server's pixel layout for the root depth and visual is looked
 * up, and only then is the image asked for. The reply is checked for length before its rows are
 * unpacked, pixel by pixel, through the colour masks. No state is kept between calls.
 */
#include "app/snip/x11_screen_image.h"

#include <algorithm>
#include <bit>
#include <string>

namespace pivra {
namespace {

struct PixelFormat {
  int bytes_per_pixel = 0;
  int scanline_pad = 32;
  bool msb_first = false;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

// Joins two tables of the server: the pixmap formats give the pixel size and row padding for the
// root depth, and the visual list gives the colour masks. Empty when a pixel is not 3 or 4 bytes
// or a mask is zero.
std::optional<PixelFormat> root_pixel_format(XcbConnection& x) {
  const xcb_setup_t* setup = xcb_get_setup(x.get());
  const xcb_screen_t* screen = x.screen();
  PixelFormat format;
  format.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth != screen->root_depth) continue;
    format.bytes_per_pixel = it.data->bits_per_pixel / 8;
    format.scanline_pad = it.data->scanline_pad;
  }
  if (format.bytes_per_pixel != 4 && format.bytes_per_pixel != 3) return std::nullopt;
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id != screen->root_visual) continue;
      format.masks[0] = visual.data->red_mask;
      format.masks[1] = visual.data->green_mask;
      format.masks[2] = visual.data->blue_mask;
    }
  }
  // channel() relies on this: a zero mask would make it shift by 32 and divide by zero.
  if (format.masks[0] == 0 || format.masks[1] == 0 || format.masks[2] == 0) return std::nullopt;
  return format;
}

// A channel of `value` under `mask`, widened or narrowed to 8 bits.
std::uint8_t channel(std::uint32_t value, std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t raw = (value & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint8_t>(raw >> (bits - 8));
  // Scales so that the largest raw value becomes 255: in a 5-bit channel 31 gives 255 and 16 gives
  // 131.
  return static_cast<std::uint8_t>(raw * 255 / ((1u << bits) - 1));
}

} // namespace

RootRect clamp_to_screen(RootRect rect, std::int32_t screen_width, std::int32_t screen_height) {
  const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
  const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
  // Added in 64 bits, so a large width cannot overflow. With x = 1270 and width = 50 on a screen
  // 1280 wide, right is 1280 and the result is 10 wide.
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, screen_width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, screen_height);
  // A zero or negative size ends here too, so the result is either all zeros or positive both
  // ways.
  if (right <= left || bottom <= top) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
          static_cast<std::int32_t>(bottom - top)};
}

Result<PixelBuffer> read_screen_rectangle(XcbConnection& x, RootRect rect) {
  rect = clamp_to_screen(rect, x.screen()->width_in_pixels, x.screen()->height_in_pixels);
  // The width alone is enough to test, as clamping gives an empty rectangle zero for both sizes.
  if (rect.width == 0) return Error{"the rectangle is off the screen"};
  const std::optional<PixelFormat> format = root_pixel_format(x);
  if (!format) return Error{"the screen's pixel format is not one Pivra reads"};
  xcb_generic_error_t* error = nullptr;
  XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      x.get(),
      xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), static_cast<std::int16_t>(rect.x),
                    static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
                    static_cast<std::uint16_t>(rect.height), UINT32_MAX),
      &error));
  if (!image) {
    // There may be no reply and no error either, as when the connection is lost; that is reported
    // as code 0.
    const int code = error ? error->error_code : 0;
    std::free(error);
    return Error{"the screen could not be read (X error " + std::to_string(code) + ")"};
  }
  const auto width = static_cast<std::size_t>(rect.width);
  const auto height = static_cast<std::size_t>(rect.height);
  const std::size_t pad_bytes = static_cast<std::size_t>(format->scanline_pad) / 8;
  const std::size_t row_bytes = width * static_cast<std::size_t>(format->bytes_per_pixel);
  // Rows are padded up to a multiple of the scanline pad: 5 pixels of 3 bytes take 15 bytes, which
  // a 32-bit pad makes 16.
  const std::size_t stride = (row_bytes + pad_bytes - 1) / pad_bytes * pad_bytes;
  const std::uint8_t* data = xcb_get_image_data(image.get());
  // The loops below index the data by stride and height alone, so this check is what keeps them
  // inside the reply.
  if (static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < stride * height) {
    return Error{"the screen could not be read (a short image)"};
  }
  PixelBuffer picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.pixels.resize(width * height * 4);
  auto* out = reinterpret_cast<std::uint8_t*>(picture.pixels.data());
  const int n = format->bytes_per_pixel;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* in = data + y * stride;
    for (std::size_t x_at = 0; x_at < width; ++x_at, in += n, out += 4) {
      std::uint32_t value = 0;
      for (int i = 0; i < n; ++i) {
        // Takes the most significant byte first in either order. The bytes 10 20 30 00 (hex) of an
        // LSB-first server become 0x00302010, and a red mask of 0xFF0000 then gives 0x30.
        const int byte = format->msb_first ? i : n - 1 - i;
        value = (value << 8) | in[byte];
      }
      out[0] = channel(value, format->masks[0]);
      out[1] = channel(value, format->masks[1]);
      out[2] = channel(value, format->masks[2]);
      out[3] = 0xFF;
    }
  }
  return picture;
}

} // namespace pivra
