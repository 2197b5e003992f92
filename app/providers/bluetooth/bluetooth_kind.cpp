/*
 * Works out the kind of a device from its class number, its appearance number and its name.
 * device_kind cuts the two raw numbers into fields and asks class, appearance and name in that
 * order; nullopt from one passes the question on, while the name gives a final answer, `other` at
 * worst. The audio class also looks at the name itself, to tell speakers from headphones.
 */
#include "app/providers/bluetooth/bluetooth_kind.h"

#include <array>
#include <string>
#include <utility>

#include "core/text/unicode.h"

namespace pivra {
namespace {

struct Words {
  BluetoothKind kind;
  std::initializer_list<std::string_view> words;
};

// The order of the lists matters, since the first list with a match wins: a name with both
// "keyboard" and "band" is a keyboard. Words must be lower case because they are searched in a
// lowered name. The blank in "boat " keeps "Boathouse" from matching.
const std::array<Words, 6>& name_words() {
  static const std::array<Words, 6> lists = {{
      {BluetoothKind::headphones,
       {"bud", "airpod", "pods", "headphone", "headset", "earphone", "earbud", "wh-", "wf-", "jabra", "beats",
        "nothing ear", "boat ", "rockerz", "airdopes"}},
      {BluetoothKind::speaker, {"speaker", "soundbar", "soundlink", "jbl flip", "jbl charge", "boom"}},
      {BluetoothKind::keyboard, {"keyboard", "keys"}},
      {BluetoothKind::mouse, {"mouse", "mx master", "mx anywhere", "trackpad", "trackball"}},
      {BluetoothKind::gamepad, {"controller", "gamepad", "xbox", "dualsense", "dualshock", "joy-con"}},
      {BluetoothKind::watch, {"watch", "band"}},
  }};
  return lists;
}

} // namespace

// Words match anywhere in the name: "MX Master 3" becomes "mx master 3" and hits "mx master". An
// empty name contains no word and gives `other`.
BluetoothKind device_kind_from_name(std::string_view name) {
  const std::string lower = to_lower(name);
  for (const Words& list : name_words()) {
    for (std::string_view word : list.words) {
      if (lower.find(word) != std::string::npos) return list.kind;
    }
  }
  return BluetoothKind::other;
}

std::optional<BluetoothKind> device_kind_from_class(std::uint32_t major, std::optional<std::uint32_t> minor_value,
                                                    std::string_view name) {
  // A missing minor counts as 0, which gives nullopt for major 5 and leaves the choice to the name
  // for major 4.
  const std::uint32_t minor = minor_value.value_or(0);
  switch (major) {
    case 1: return BluetoothKind::computer;
    case 2: return BluetoothKind::phone;
    case 4:
      // Minor 6 with the name "Living Room SoundBar" is a speaker through the name. What is left
      // counts as headphones, so major 4 never falls through to the appearance.
      if (minor == 5 || minor == 10 || device_kind_from_name(name) == BluetoothKind::speaker) {
        return BluetoothKind::speaker;
      }
      return BluetoothKind::headphones;
    case 5:
      // The upper two bits of the six-bit minor come first: 0x20 >> 4 is 2, a mouse. With both
      // bits set (0x30) the device counts as a keyboard.
      switch ((minor >> 4) & 3) {
        case 1: return BluetoothKind::keyboard;
        case 2: return BluetoothKind::mouse;
        case 3: return BluetoothKind::keyboard;
        default: break;
      }
      // Reached only when both upper bits are 0. A low part such as 3 returns nullopt so that
      // appearance or name can still decide.
      if ((minor & 0xf) == 1 || (minor & 0xf) == 2) return BluetoothKind::gamepad;
      return std::nullopt;
    case 7: return BluetoothKind::watch;
    default: return std::nullopt;
  }
}

std::optional<BluetoothKind> device_kind_from_appearance(std::uint32_t category,
                                                         std::optional<std::uint32_t> subcategory_value) {
  const std::uint32_t subcategory = subcategory_value.value_or(0);
  switch (category) {
    case 1: return BluetoothKind::phone;
    case 2: return BluetoothKind::computer;
    case 3: return BluetoothKind::watch;
    case 15:
      switch (subcategory) {
        case 1: return BluetoothKind::keyboard;
        case 2: return BluetoothKind::mouse;
        case 3:
        case 4: return BluetoothKind::gamepad;
        default: return std::nullopt;
      }
    case 33: return subcategory == 1 ? BluetoothKind::speaker : BluetoothKind::headphones;
    case 37:
    case 41: return BluetoothKind::headphones;
    default: return std::nullopt;
  }
}

BluetoothKind device_kind(std::optional<std::uint32_t> device_class, std::optional<std::uint16_t> appearance,
                          std::string_view name) {
  if (device_class) {
    // The masks drop the bits around each field. For 0x580, >> 8 gives major 5, and >> 2 gives
    // 0x160, masked to minor 0x20: a mouse.
    if (auto kind = device_kind_from_class((*device_class >> 8) & 0x1f, (*device_class >> 2) & 0x3f, name)) {
      return *kind;
    }
  }
  if (appearance) {
    // 962 splits into category 15 (962 >> 6) and subcategory 2 (962 & 0x3f), a mouse.
    if (auto kind = device_kind_from_appearance(*appearance >> 6, *appearance & 0x3f)) return *kind;
  }
  return device_kind_from_name(name);
}

} // namespace pivra
