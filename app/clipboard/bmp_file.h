#pragma once
// Pictures offered as image/bmp are BMP files: a 14-byte file header, then
// a device-independent bitmap (header, colour masks, palette, pixels).
// Foreign headers are checked in 64-bit arithmetic before anything is used.

#include <optional>
#include <string>
#include <string_view>

namespace pivra {

// The BMP file of a bitmap; nothing when its header is short or damaged.
std::optional<std::string> bmp_file_from_dib(std::string_view dib);

// The bitmap inside a BMP file, pixels right after its palette; nothing for
// bytes that are not a BMP file or whose offsets point outside it.
std::optional<std::string> dib_from_bmp_file(std::string_view file);

} // namespace pivra
