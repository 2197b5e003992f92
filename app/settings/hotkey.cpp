/*
 * Converts shortcuts between text and a key code with modifier flags. parse_hotkey splits the text
 * at "+", lets apply_modifier claim the modifier words and hands what remains to key_code, which
 * tries letters and digits, then function keys, then the name tables. hotkey_text goes the other
 * way with the same tables, so a new key name needs a row in kKeyNames and at most an alias
 * besides.
 */
#include "app/settings/hotkey.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

struct KeyName {
  std::string_view name;
  std::uint16_t code;
};

// Order matters: the first row with a code gives that code's written name.
constexpr std::array<KeyName, 22> kKeyNames{{
    {"Space", 0x20},  {"PageUp", 0x21}, {"PageDown", 0x22}, {"End", 0x23},   {"Home", 0x24},
    {"Left", 0x25},   {"Up", 0x26},     {"Right", 0x27},    {"Down", 0x28},  {"Insert", 0x2D},
    {"Delete", 0x2E}, {";", 0xBA},      {"=", 0xBB},        {",", 0xBC},     {"-", 0xBD},
    {".", 0xBE},      {"/", 0xBF},      {"`", 0xC0},        {"[", 0xDB},     {"\\", 0xDC},
    {"]", 0xDD},      {"'", 0xDE},
}};

// Aliases are in upper case because key_code compares them with the upper-cased part. Each target
// has to match a name in kKeyNames.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kAliases{{
    {"DEL", "Delete"},
    {"INS", "Insert"},
    {"PGUP", "PageUp"},
    {"PGDN", "PageDown"},
    {"SPACEBAR", "Space"},
    {"ARROWUP", "Up"},
    {"ARROWDOWN", "Down"},
    {"ARROWLEFT", "Left"},
    {"ARROWRIGHT", "Right"},
}};

// F1 to F24 have consecutive codes, so a number converts by adding or subtracting: F13 is 0x70 +
// 12 = 0x7C.
constexpr std::uint16_t kF1 = 0x70;
constexpr std::uint16_t kF24 = 0x87;

constexpr std::string_view kWriteItLike = "write it like Ctrl+Alt+N";
constexpr std::string_view kOneKey = "use one key with Ctrl, Alt, Shift or Super";
constexpr std::string_view kAddKey = "add a key, such as N";
constexpr std::string_view kNeedsModifier = "use Ctrl, Alt or Super with the key, so typing still works";

bool is_function_key(std::uint16_t code) { return code >= kF1 && code <= kF24; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_ascii_digits(std::string_view text) {
  // Without this a part with nothing after its "F" would pass as a number.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Sets the flag a modifier word stands for; false when the part is no modifier.
bool apply_modifier(std::string_view lowered, Hotkey& hotkey) {
  if (lowered == "ctrl" || lowered == "control") {
    hotkey.ctrl = true;
  } else if (lowered == "alt") {
    hotkey.alt = true;
  } else if (lowered == "shift") {
    hotkey.shift = true;
  } else if (lowered == "win" || lowered == "windows" || lowered == "super" || lowered == "meta") {
    hotkey.win = true;
  } else {
    return false;
  }
  return true;
}

// The virtual-key code a (trimmed) part names, or none.
std::optional<std::uint16_t> key_code(std::string_view part) {
  std::string upper = to_upper(part);
  if (upper.size() == 1) {
    char c = upper[0];
    // The codes of these keys equal their ASCII characters, so "n" becomes 'N', 0x4E.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint16_t>(c);
  }
  // A lone "F" has already returned as a letter; only "F" followed by digits comes here.
  if (upper.size() > 1 && upper[0] == 'F' && is_ascii_digits(std::string_view(upper).substr(1))) {
    std::uint16_t number = 0;
    auto [end, ec] = std::from_chars(upper.data() + 1, upper.data() + upper.size(), number);
    // A number too big for 16 bits, as in "F99999", fails here and falls through to the names,
    // where it matches nothing.
    if (ec == std::errc() && end == upper.data() + upper.size()) {
      if (number >= 1 && number <= 24) return static_cast<std::uint16_t>(kF1 + number - 1);
      // "f0" and "f25" are well-formed but name no key.
      return std::nullopt;
    }
  }
  // "pgdn" is turned into "PageDown" here and gets 0x22 from the table below; a part that is no
  // alias is looked up as written.
  std::string_view name = part;
  for (const auto& [alias, target] : kAliases) {
    if (upper == alias) name = target;
  }
  for (const auto& row : kKeyNames) {
    if (equals_ignoring_ascii_case(row.name, name)) return row.code;
  }
  return std::nullopt;
}

// Gives one part more than there are "+" signs, so empty text gives one empty part. "+" itself can
// therefore not be named as a key.
std::vector<std::string_view> split_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    parts.push_back(trim_white_space(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (plus == std::string_view::npos) return parts;
    start = plus + 1;
  }
}

Error error(std::string_view message) { return Error{std::string(message)}; }

} // namespace

Result<Hotkey> parse_hotkey(std::string_view text) {
  auto parts = split_parts(text);
  // A pass of its own, so a stray "+" is reported before anything else: "ctrl+cmd+" gets the hint
  // on form, not "unknown key".
  for (auto part : parts) {
    if (part.empty()) return error(kWriteItLike);
  }
  Hotkey hotkey;
  for (auto part : parts) {
    // Setting a flag twice changes nothing, so "ctrl+ctrl+n" is accepted.
    if (apply_modifier(to_lower(part), hotkey)) continue;
    // Key 0 means none yet, which works because key_code never returns 0. A second key is refused
    // before it is looked up, so "ctrl+a+cmd" complains about the count.
    if (hotkey.key != 0) return error(kOneKey);
    auto code = key_code(part);
    if (!code) return Error{fmt::format("unknown key \"{}\"", part)};
    hotkey.key = *code;
  }
  if (hotkey.key == 0) return error(kAddKey);
  // Shift does not count, since Shift with a letter is ordinary typing; function keys type nothing
  // and may stand alone.
  if (!hotkey.ctrl && !hotkey.alt && !hotkey.win && !is_function_key(hotkey.key)) return error(kNeedsModifier);
  return hotkey;
}

std::string hotkey_text(const Hotkey& hotkey) {
  std::string text;
  auto add = [&text](std::string_view part) {
    if (!text.empty()) text += '+';
    text += part;
  };
  if (hotkey.ctrl) add("Ctrl");
  if (hotkey.alt) add("Alt");
  if (hotkey.shift) add("Shift");
  if (hotkey.win) add("Win");

  std::uint16_t code = hotkey.key;
  // The same ASCII ranges key_code accepts, written back as the character itself.
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
    add(std::string(1, static_cast<char>(code)));
    return text;
  }
  if (is_function_key(code)) {
    add(fmt::format("F{}", code - kF1 + 1));
    return text;
  }
  for (const auto& row : kKeyNames) {
    if (row.code == code) {
      add(row.name);
      return text;
    }
  }
  // For codes parse_hotkey never yields; it does not read this form back.
  add(fmt::format("0x{:02X}", code));
  return text;
}

} // namespace pivra
