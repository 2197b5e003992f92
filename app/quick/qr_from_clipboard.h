#pragma once
// The QR panel's code: the clipboard's text drawn as a QR code that a
// phone's camera can take off the screen.

#include <string>
#include <string_view>

#include "app/clipboard/clipboard.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kQrNoText = "Copy some text or a link first, then open this again";
inline constexpr std::string_view kQrOwnerSilent =
    "The program that holds the clipboard did not answer in time. Copy the text again, then open this again";
inline constexpr std::string_view kQrBlankText = "Copy some text or a link first";
inline constexpr std::string_view kQrTooLong =
    "That's too long for a QR code a phone can read from the screen (over {} characters)";
inline constexpr std::string_view kQrNotEncodable = "That text can't be made into a QR code";
inline constexpr std::size_t kQrMaxChars = 600;
// Up to this many bytes a code corrects more errors (level M); above, fewer (L).
inline constexpr std::size_t kQrMediumLevelBytes = 300;

struct QrReply {
  std::string text;
  std::string svg;
  bool link = false;
};
std::string qr_reply_json(const QrReply& reply);

// The reply, or the sentence the panel shows.
Result<QrReply> qr_from_clipboard(Clipboard& clipboard);

} // namespace pivra
