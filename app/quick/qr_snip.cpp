/*
 * Turns one snip into a clipboard text and the card that reports it. The text is copied exactly as
 * read; only the card's subtitle and link are tidied. Copying comes before the choice of card, so
 * a card that says "copied" is returned only once the clipboard has taken the text.
 */
#include "app/quick/qr_snip.h"

#include "app/clipboard/clipboard_text.h"
#include "app/ocr/text_cards.h"
#include "app/quick/is_link.h"
#include "app/quick/qr_reader.h"
#include "core/activity/status_card.h"
#include "core/text/unicode.h"
#include "core/text/words.h"

namespace pivra {
namespace {

ActivityInput qr_card(std::string title, std::string subtitle, ActivityState state, double ttl) {
  return status_card(kQrCardId, "builtin:qr", std::move(title), std::move(subtitle), state, ttl);
}

std::string words_subtitle(std::string_view text) {
  std::string joined;
  for (std::string_view word : split_at_white_space(text)) {
    if (!joined.empty()) joined += " ; ";
    joined += word;
  }
  return preview_text(joined);
}

} // namespace

ActivityInput scan_qr_snip(Clipboard& clipboard, const PixelBuffer& picture) {
  const std::optional<std::string> text = read_qr_text(picture);
  // The clipboard has not been touched yet, so its earlier text stays.
  if (!text) {
    return qr_card("No QR code found", "Snip around the whole code, including its corners", ActivityState::warning, 5);
  }
  Status copied = set_clipboard_text(clipboard, *text);
  if (!copied) return text_error_card(copied.error().message);
  if (is_link(*text)) {
    ActivityInput card = qr_card("Link from QR code copied", words_subtitle(*text), ActivityState::success, 15);
    Action open = make_action("open", "Open", true);
    // is_link accepts white space around a link, so a trailing CRLF must be cut before the address
    // is opened.
    open.url = std::string(trim_white_space(*text));
    card.actions = std::vector<Action>{std::move(open)};
    return card;
  }
  return qr_card("QR code copied", words_subtitle(*text), ActivityState::success, 6);
}

} // namespace pivra
