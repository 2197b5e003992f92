#pragma once
// The picture a snip left on the clipboard, as the bytes of a PNG file:
// image/png as it is offered, else image/bmp (a BMP file) converted.

#include <optional>
#include <string>

#include "app/clipboard/clipboard.h"

namespace pivra {

// Nothing when the clipboard holds no picture, is busy, or holds a bitmap
// that is not a plain 24- or 32-bit one of at most 16,384 pixels a side.
// PNG bytes are not checked here: whoever decodes them words that failure.
std::optional<std::string> read_snip_picture(Clipboard& clipboard);

} // namespace pivra
