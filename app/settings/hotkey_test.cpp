/*
 * Runs tables of shortcut texts through parse_hotkey and hotkey_text. Accepted texts are checked
 * for the parsed value, the canonical text and the way back from that text to the same value.
 * Refused texts are checked for their exact message, which also fixes the order in which faults
 * are looked for. A last test covers codes the parser never produces.
 */
#include "app/settings/hotkey.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// One accepted spelling, the shortcut it stands for and the text written back for it. The last
// differs from the first where case, order, spaces or aliases are tidied up.
struct Accepted {
  const char* text;
  Hotkey hotkey;
  const char* canonical;
};

// The flags follow the order of Hotkey's members: ctrl, alt, shift, win.
constexpr Hotkey ctrl_alt(std::uint16_t key) { return {key, true, true, false, false}; }

// Between them the rows cover modifier synonyms, repeated modifiers, aliases, spaces around parts,
// a leading zero in "f01" and the lone letter "f" beside the function keys.
TEST(ParseHotkey, AcceptsAndWritesCanonicalText) {
  const Accepted cases[] = {
      {"ctrl+alt+n", ctrl_alt('N'), "Ctrl+Alt+N"},
      {"ALT + CTRL + N", ctrl_alt('N'), "Ctrl+Alt+N"},
      {"Control+Alt+n", ctrl_alt('N'), "Ctrl+Alt+N"},
      {"win+shift+;", {0xBA, false, false, true, true}, "Shift+Win+;"},
      {"meta+spacebar", {0x20, false, false, false, true}, "Win+Space"},
      {"super+windows+ARROWUP", {0x26, false, false, false, true}, "Win+Up"},
      {"ctrl+pgdn", {0x22, true, false, false, false}, "Ctrl+PageDown"},
      {"ctrl+del", {0x2E, true, false, false, false}, "Ctrl+Delete"},
      {"ctrl+win+pgdn", {0x22, true, false, false, true}, "Ctrl+Win+PageDown"},
      {"ctrl+pagedown", {0x22, true, false, false, false}, "Ctrl+PageDown"},
      {"alt+Ins", {0x2D, false, true, false, false}, "Alt+Insert"},
      {"F9", {0x78, false, false, false, false}, "F9"},
      {"shift+f13", {0x7C, false, false, true, false}, "Shift+F13"},
      {"f24", {0x87, false, false, false, false}, "F24"},
      {"ctrl+f01", {0x70, true, false, false, false}, "Ctrl+F1"},
      {"ctrl+f", {'F', true, false, false, false}, "Ctrl+F"},
      {"ctrl+ctrl+n", {'N', true, false, false, false}, "Ctrl+N"},
      {"ctrl+7", {'7', true, false, false, false}, "Ctrl+7"},
      {"alt+`", {0xC0, false, true, false, false}, "Alt+`"},
      {"alt+\\", {0xDC, false, true, false, false}, "Alt+\\"},
      {"alt+'", {0xDE, false, true, false, false}, "Alt+'"},
      {"alt+[", {0xDB, false, true, false, false}, "Alt+["},
      {"ctrl+=", {0xBB, true, false, false, false}, "Ctrl+="},
      {"ctrl+,", {0xBC, true, false, false, false}, "Ctrl+,"},
      {"ctrl+-", {0xBD, true, false, false, false}, "Ctrl+-"},
      {"ctrl+.", {0xBE, true, false, false, false}, "Ctrl+."},
      {"ctrl+/", {0xBF, true, false, false, false}, "Ctrl+/"},
      {"ctrl+ARROWLEFT", {0x25, true, false, false, false}, "Ctrl+Left"},
      {"ctrl+home", {0x24, true, false, false, false}, "Ctrl+Home"},
      {" ctrl\t+ end ", {0x23, true, false, false, false}, "Ctrl+End"},
  };
  // The text is streamed into each check, since a failing row could not be told from the others
  // otherwise.
  for (const auto& c : cases) {
    auto parsed = parse_hotkey(c.text);
    // Stops at a refused row, because the next line reads the parsed value.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, c.hotkey) << c.text;
    EXPECT_EQ(hotkey_text(*parsed), c.canonical) << c.text;

    // The canonical text reads back to the same shortcut.
    auto again = parse_hotkey(hotkey_text(*parsed));
    ASSERT_TRUE(again) << c.canonical;
    EXPECT_EQ(*again, *parsed) << c.canonical;
  }
}

// Several rows hold two faults, and the expected message tells which is found first. "ctrl+a+cmd"
// has a second key that is also unknown and is refused for being second, while "cmd+a+b" stops at
// its unknown first part.
TEST(ParseHotkey, RefusesWithTheFirstFault) {
  struct Refused {
    const char* text;
    const char* message;
  };
  // The unknown key is quoted trimmed but in the user's own case: " Cmd " is reported as "Cmd".
  const Refused cases[] = {
      {"", "write it like Ctrl+Alt+N"},
      {"ctrl++n", "write it like Ctrl+Alt+N"},
      {"+n", "write it like Ctrl+Alt+N"},
      {"ctrl+", "write it like Ctrl+Alt+N"},
      {"ctrl+ +n", "write it like Ctrl+Alt+N"},
      {"ctrl+cmd+", "write it like Ctrl+Alt+N"},  // empty parts before any part is looked at
      {"ctrl+a+b", "use one key with Ctrl, Alt, Shift or Super"},
      {"ctrl+a+cmd", "use one key with Ctrl, Alt, Shift or Super"},
      {"ctrl+alt", "add a key, such as N"},
      {"shift+a", "use Ctrl, Alt or Super with the key, so typing still works"},
      {"a", "use Ctrl, Alt or Super with the key, so typing still works"},
      {"ctrl+cmd", "unknown key \"cmd\""},
      {"ctrl+ Cmd ", "unknown key \"Cmd\""},
      {"ctrl+f25", "unknown key \"f25\""},
      {"ctrl+f0", "unknown key \"f0\""},
      {"ctrl+F99999", "unknown key \"F99999\""},
      {"ctrl+\xC3\xA9", "unknown key \"\xC3\xA9\""},  // an accented letter is not a key
      {"cmd+a+b", "unknown key \"cmd\""},
      {"shift+cmd", "unknown key \"cmd\""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_hotkey(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message, c.message) << c.text;
  }
}

// Builds Hotkey values directly, as no text parses to the first two codes. Two hex digits are the
// least written, so 0x0D keeps its zero and 0x1B2 gets three digits. The third shows that a
// function key is still written by name.
TEST(HotkeyText, WritesCodesOutsideTheTables) {
  EXPECT_EQ(hotkey_text({0x0D, true, false, false, false}), "Ctrl+0x0D");
  EXPECT_EQ(hotkey_text({0x1B2, false, false, false, true}), "Win+0x1B2");
  EXPECT_EQ(hotkey_text({0x70, false, false, true, false}), "Shift+F1");
}

} // namespace
} // namespace pivra
