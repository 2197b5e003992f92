/*
 * Turns the clipboard's text into a QR picture and a JSON reply. The text is read, stripped of
 * line ends and checked for blankness and length before it is encoded; each failure has its own
 * sentence.
 */
#include "app/quick/qr_from_clipboard.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/clipboard/clipboard_text.h"
#include "app/qr/qr_svg.h"
#include "app/quick/is_link.h"
#include "core/text/unicode.h"

namespace pivra {

std::string qr_reply_json(const QrReply& reply) {
  nlohmann::ordered_json json{{"text", reply.text}, {"svg", reply.svg}, {"link", reply.link}};
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<QrReply> qr_from_clipboard(Clipboard& clipboard) {
  // Taken before the read: if the count has moved afterwards, the clipboard's owner didn't answer,
  // which differs from having no text.
  const std::uint64_t unanswered = clipboard.unanswered_reads();
  std::optional<std::string> text = read_clipboard_text(clipboard);
  if (!text && clipboard.unanswered_reads() != unanswered) return Error{std::string(kQrOwnerSilent)};
  if (!text) return Error{std::string(kQrNoText)};
  while (!text->empty() && (text->back() == '\r' || text->back() == '\n')) text->pop_back();
  if (is_blank(*text)) return Error{std::string(kQrBlankText)};
  if (count_code_points(*text) > kQrMaxChars) return Error{fmt::format(fmt::runtime(kQrTooLong), kQrMaxChars)};
  QrSvgStyle style;
  // Longer texts get the weaker correction, which leaves more room for data.
  style.level = text->size() <= kQrMediumLevelBytes ? QrLevel::medium : QrLevel::low;
  style.min_picture_pixels = 240;
  style.dark = "#000000";
  style.light = "#ffffff";
  std::optional<std::string> svg = qr_svg(*text, style);
  if (!svg) return Error{std::string(kQrNotEncodable)};
  QrReply reply;
  // Must come before the text is moved out below.
  reply.link = is_link(*text);
  reply.text = std::move(*text);
  reply.svg = std::move(*svg);
  return reply;
}

} // namespace pivra
