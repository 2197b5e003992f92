#pragma once
// The X keysym of a shortcut key (a Windows virtual-key code as the shortcut
// text gives it), for a US keyboard layout: letters, digits, F1 to F24 and
// the named keys of the shortcut grammar.

#include <cstdint>
#include <optional>

#include "app/settings/hotkey.h"

namespace pivra {

std::optional<std::uint32_t> keysym_for_key(std::uint16_t key);

// The X modifier mask of the shortcut's modifiers: Ctrl, Alt as Mod1, Shift,
// Win as Mod4.
std::uint16_t modifier_mask(const Hotkey& hotkey);

} // namespace pivra
