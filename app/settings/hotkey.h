#pragma once
// The global shortcut as the settings store it ("Ctrl+Alt+N") and as the
// shortcut thread registers it (a Windows virtual-key code plus modifiers).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

struct Hotkey {
  std::uint16_t key = 0;  // Windows virtual-key code; never 0 once parsed
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool win = false;

  bool operator==(const Hotkey&) const = default;
};

// Reads a shortcut text. The text as a whole is not trimmed (callers do
// that); each part between "+" signs is. The error's message is a sentence
// for the user that says what is wrong with the text.
Result<Hotkey> parse_hotkey(std::string_view text);

// The canonical text: modifiers in the order Ctrl, Alt, Shift, Win, then the
// key. parse_hotkey(hotkey_text(h)) gives h back for every parsed h.
std::string hotkey_text(const Hotkey& hotkey);

} // namespace pivra
