#pragma once
// The QR step of the snip reader: the first readable code's text goes on the
// clipboard and a card (id `pivra.qr`) says what it was.

#include <string_view>

#include "app/clipboard/clipboard.h"
#include "app/png/pixel_buffer.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kQrCardId = "pivra.qr";

// The card to post: the link card (with an "Open" button), the text card,
// "No QR code found", or the text reader's error card when the clipboard
// refused the text.
ActivityInput scan_qr_snip(Clipboard& clipboard, const PixelBuffer& picture);

} // namespace pivra
