/*
 * Converts between clipboard bytes and the UTF-8 text the history keeps. A read asks for the
 * target list first, turns away marked or textless offers, and then fetches a single text target,
 * which is cut at the first NUL and at the unit limit. Writing repairs the text and offers it
 * under two names at once.
 */
#include "app/clipboard/clipboard_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/clipboard/clipboard_targets.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Cuts valid UTF-8 after kClipboardTextUnits UTF-16 code units.
std::string cut_to_units(std::string text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte alone gives the length, so the input must already be valid: 0xC3 starts 2
    // bytes and one unit, 0xF0 starts 4 bytes and two units.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needed = length == 4 ? 2 : 1;
    if (units + needed > kClipboardTextUnits) {
      text.resize(at);
      if (units < kClipboardTextUnits) text += kReplacement;  // the high half of a split pair
      return text;
    }
    units += needed;
    at += length;
  }
  return text;
}

bool offers(const std::vector<std::string>& targets, std::string_view target) {
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}

} // namespace

std::string clipboard_text_from_utf8(std::string_view bytes) {
  // Without a NUL, find gives npos and substr keeps the whole text. Repair comes before the cut,
  // which relies on valid UTF-8.
  return cut_to_units(sanitize_utf8(bytes.substr(0, bytes.find('\0'))));
}

std::string clipboard_text_from_latin1(std::string_view bytes) {
  // A Latin-1 byte is one UTF-16 unit, so the unit limit serves as a byte limit; min also covers
  // npos.
  bytes = bytes.substr(0, std::min(bytes.find('\0'), kClipboardTextUnits));
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) append_utf8(text, static_cast<unsigned char>(c));
  return text;
}

std::optional<std::string> read_clipboard_text(Clipboard& clipboard) {
  const auto targets = clipboard.targets();
  if (!targets) return std::nullopt;
  for (std::string_view marker : {kPasswordManagerHint, kExcludeFromMonitoring, kViewerIgnore}) {
    if (offers(*targets, marker)) return std::nullopt;
  }
  const bool utf8 = offers(*targets, kTextTarget) || offers(*targets, kUtf8PlainTarget);
  if (!utf8 && !offers(*targets, kLatin1Target)) return std::nullopt;
  if (offers(*targets, kCanIncludeInHistory)) {
    const auto flag = clipboard.read(kCanIncludeInHistory, ReadLimit{64, OverLimit::cut});
    // A flag that cannot be read or is shorter than its number keeps the text out, just as a zero
    // does.
    if (!flag || flag->size() < 4) return std::nullopt;
    if (flag->substr(0, 4) == std::string_view("\0\0\0\0", 4)) return std::nullopt;
  }
  if (utf8) {
    const std::string_view target = offers(*targets, kTextTarget) ? kTextTarget : kUtf8PlainTarget;
    // Three bytes per code unit at most, so this always holds enough.
    const auto bytes = clipboard.read(target, ReadLimit{3 * kClipboardTextUnits, OverLimit::cut});
    if (!bytes) return std::nullopt;
    return clipboard_text_from_utf8(*bytes);
  }
  const auto bytes = clipboard.read(kLatin1Target, ReadLimit{kClipboardTextUnits, OverLimit::cut});
  if (!bytes) return std::nullopt;
  return clipboard_text_from_latin1(*bytes);
}

Status set_clipboard_text(Clipboard& clipboard, std::string_view text) {
  const std::string clean = sanitize_utf8(text);
  return clipboard.offer({{std::string(kTextTarget), clean}, {std::string(kUtf8PlainTarget), clean}});
}

} // namespace pivra
