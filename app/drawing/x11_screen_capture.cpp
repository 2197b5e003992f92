#include "app/drawing/x11_screen_capture.h"

#include <xcb/xcb.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace pivra {
namespace {

struct Connection {
  xcb_connection_t* c = nullptr;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // the mask's value range after the shift
};

Channel channel_of(std::uint32_t mask) {
  Channel channel{mask, 0, 0};
  if (mask == 0) return channel;
  channel.shift = std::countr_zero(mask);
  channel.max = mask >> channel.shift;
  return channel;
}

std::uint8_t to_byte(std::uint32_t pixel, const Channel& channel) {
  if (channel.max == 0) return 0;
  const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
  return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + channel.max / 2) / channel.max);
}

const xcb_visualtype_t* root_visual(const xcb_screen_t* screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    }
  }
  return nullptr;
}

// The bits per pixel of ZPixmap images of `depth`.
int bits_per_pixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel;
  }
  return 0;
}

} // namespace

Result<PixelBuffer> X11ScreenCapture::capture(const ScreenRect& rect) {
  const Error unreadable{std::string(kScreenUnreadable)};
  Connection connection;
  int screen_number = 0;
  connection.c = xcb_connect(nullptr, &screen_number);
  if (!connection.c || xcb_connection_has_error(connection.c)) return unreadable;
  const xcb_setup_t* setup = xcb_get_setup(connection.c);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return unreadable;
  const xcb_screen_t* screen = screens.data;
  // A rectangle reaching past the root is refused before the server is asked.
  if (rect.width == 0 || rect.height == 0 || rect.x < 0 || rect.y < 0 ||
      std::int64_t{rect.x} + rect.width > screen->width_in_pixels ||
      std::int64_t{rect.y} + rect.height > screen->height_in_pixels) {
    return unreadable;
  }
  const xcb_visualtype_t* visual = root_visual(screen);
  const int bpp = bits_per_pixel(setup, screen->root_depth);
  if (!visual || (bpp != 32 && bpp != 24 && bpp != 16)) return unreadable;

  auto cookie = xcb_get_image(connection.c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(rect.x),
                              static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
                              static_cast<std::uint16_t>(rect.height), UINT32_MAX);
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(connection.c, cookie, nullptr), &std::free);
  if (!reply) return unreadable;

  const std::uint64_t bytes_per_pixel = static_cast<std::uint64_t>(bpp / 8);
  const std::uint64_t pad = setup->bitmap_format_scanline_pad;
  const std::uint64_t row_bits = std::uint64_t{rect.width} * static_cast<std::uint64_t>(bpp);
  const std::uint64_t stride = (row_bits + pad - 1) / pad * pad / 8;
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  const std::uint64_t length = static_cast<std::uint64_t>(xcb_get_image_data_length(reply.get()));
  if (length < stride * rect.height) return unreadable;

  const Channel red = channel_of(visual->red_mask);
  const Channel green = channel_of(visual->green_mask);
  const Channel blue = channel_of(visual->blue_mask);
  const bool msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

  PixelBuffer picture{rect.width, rect.height, std::string(std::uint64_t{rect.width} * rect.height * 4, '\0')};
  auto* out = reinterpret_cast<std::uint8_t*>(picture.pixels.data());
  for (std::uint64_t y = 0; y < rect.height; ++y) {
    const std::uint8_t* row = data + y * stride;
    for (std::uint64_t x = 0; x < rect.width; ++x, out += 4) {
      const std::uint8_t* p = row + x * bytes_per_pixel;
      std::uint32_t pixel = 0;
      for (std::uint64_t b = 0; b < bytes_per_pixel; ++b) {
        const std::uint64_t at = msb_first ? b : bytes_per_pixel - 1 - b;
        pixel = (pixel << 8) | p[at];
      }
      out[0] = to_byte(pixel, red);
      out[1] = to_byte(pixel, green);
      out[2] = to_byte(pixel, blue);
      out[3] = 255;
    }
  }
  return picture;
}

} // namespace pivra
