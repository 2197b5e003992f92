/*
 * Translates a parsed shortcut into X terms: the key code by range arithmetic or a table, the
 * modifiers into one bit mask.
 */
#include "app/hotkey/hotkey_keysym.h"

#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <array>
#include <utility>

namespace pivra {
namespace {

// The size must match the number of entries, as missing ones would become {0, 0} and turn key 0
// into keysym 0.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 22> kNamedKeys{{
    {0x20, XK_space},     {0x21, XK_Prior},        {0x22, XK_Next},         {0x23, XK_End},
    {0x24, XK_Home},      {0x25, XK_Left},         {0x26, XK_Up},           {0x27, XK_Right},
    {0x28, XK_Down},      {0x2D, XK_Insert},       {0x2E, XK_Delete},       {0xBA, XK_semicolon},
    {0xBB, XK_equal},     {0xBC, XK_comma},        {0xBD, XK_minus},        {0xBE, XK_period},
    {0xBF, XK_slash},     {0xC0, XK_grave},        {0xDB, XK_bracketleft},  {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
}};

constexpr std::uint16_t kF1 = 0x70;
constexpr std::uint16_t kF24 = 0x87;

} // namespace

std::optional<std::uint32_t> keysym_for_key(std::uint16_t key) {
  // Gives the unshifted, lower-case keysym: 'N' is 13 after 'A', so it becomes 0x61 + 13 = 0x6e.
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= '0' && key <= '9') return XK_0 + (key - '0');
  // Both ranges run without gaps: F24 is 0x87 - 0x70 = 23 after F1, giving 0xffbe + 23 = 0xffd5.
  if (key >= kF1 && key <= kF24) return XK_F1 + (key - kF1);
  for (const auto& [code, keysym] : kNamedKeys) {
    if (code == key) return keysym;
  }
  return std::nullopt;
}

std::uint16_t modifier_mask(const Hotkey& hotkey) {
  std::uint16_t mask = 0;
  if (hotkey.ctrl) mask |= XCB_MOD_MASK_CONTROL;
  if (hotkey.alt) mask |= XCB_MOD_MASK_1;
  if (hotkey.shift) mask |= XCB_MOD_MASK_SHIFT;
  if (hotkey.win) mask |= XCB_MOD_MASK_4;
  return mask;
}

} // namespace pivra
