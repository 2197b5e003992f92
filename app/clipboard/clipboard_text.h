#pragma once
// Text on the clipboard, as the history and the quick tools read and put it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/clipboard/clipboard.h"
#include "core/base/result.h"

namespace pivra {

// A read keeps at most this many UTF-16 code units of the clipboard's text.
inline constexpr std::size_t kClipboardTextUnits = 1'048'576;

// The text held in clipboard bytes: it ends at the first NUL, invalid UTF-8
// becomes U+FFFD, and it keeps at most kClipboardTextUnits UTF-16 code units
// (a character whose two units the cut would split becomes U+FFFD).
std::string clipboard_text_from_utf8(std::string_view bytes);
// The same for Latin-1 bytes (the old STRING target).
std::string clipboard_text_from_latin1(std::string_view bytes);

// The clipboard's text, or nothing: no text offered, marked as not to be
// recorded (a password manager's hint or another program's marker), or the
// owner busy. The text may be empty or blank.
std::optional<std::string> read_clipboard_text(Clipboard& clipboard);

// Replaces the clipboard with the text (as UTF8_STRING and
// text/plain;charset=utf-8); the error is one sentence.
Status set_clipboard_text(Clipboard& clipboard, std::string_view text);

} // namespace pivra
