/*
 * Runs device_kind over a table of class, appearance and name, and compares the kind it settles
 * on. The rows cover each source deciding alone and the hand-over to the next source when one has
 * no answer. Two small helpers build the raw numbers from their fields, so the rows can be read
 * against the switches they exercise.
 */
#include "app/providers/bluetooth/bluetooth_kind.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The reverse of the shifts in device_kind: major 4 with minor 5 gives 0x400 | 0x14 = 0x414.
// Fields must stay within 5 and 6 bits, or they would run into their neighbours.
constexpr std::uint32_t device_class(std::uint32_t major, std::uint32_t minor) { return (major << 8) | (minor << 2); }
// Category 33 with sub 1 gives 2112 + 1 = 2113. The shift works on int, hence the cast back to 16
// bits.
constexpr std::uint16_t appearance(std::uint16_t category, std::uint16_t sub) {
  return static_cast<std::uint16_t>((category << 6) | sub);
}

TEST(BluetoothKind, ClassThenAppearanceThenName) {
  // Stands for a missing class in the rows where the name alone has to decide.
  const std::optional<std::uint32_t> none;
  // Two rows show the hand-over best. Major 6 has no case, so appearance 3 makes "Cam" a watch.
  // With all bits above the major set, the mask still leaves major 31, which is unknown too, and
  // "Buds" decides by name.
  const struct {
    // Labels the row in failure messages; device_kind never sees it.
    std::string_view name;
    std::optional<std::uint32_t> cls;
    std::optional<std::uint16_t> look;
    // Rows that test a number mostly carry a name without any known word, such as "K" or "Thing",
    // so a right answer cannot come from the name by accident.
    std::string_view device_name;
    BluetoothKind kind;
  } cases[] = {
      {"computer", device_class(1, 3), {}, "Laptop", BluetoothKind::computer},
      {"phone", device_class(2, 3), {}, "Phone", BluetoothKind::phone},
      {"audio minor 1", device_class(4, 1), {}, "Headset", BluetoothKind::headphones},
      {"audio minor 5 (loudspeaker)", device_class(4, 5), {}, "Thing", BluetoothKind::speaker},
      {"audio minor 10", device_class(4, 10), {}, "Thing", BluetoothKind::speaker},
      {"audio minor 6, soundbar", device_class(4, 6), {}, "Living Room SoundBar", BluetoothKind::speaker},
      {"audio minor 6, other name", device_class(4, 6), {}, "Living Room", BluetoothKind::headphones},
      {"peripheral keyboard", device_class(5, 0x10), {}, "K", BluetoothKind::keyboard},
      {"peripheral mouse", device_class(5, 0x20), {}, "M", BluetoothKind::mouse},
      {"peripheral combo", device_class(5, 0x30), {}, "C", BluetoothKind::keyboard},
      {"peripheral joystick", device_class(5, 1), {}, "J", BluetoothKind::gamepad},
      {"peripheral gamepad", device_class(5, 2), {}, "G", BluetoothKind::gamepad},
      {"peripheral other: name", device_class(5, 3), {}, "MX Master 3", BluetoothKind::mouse},
      {"wearable", device_class(7, 1), {}, "W", BluetoothKind::watch},
      {"imaging: appearance decides", device_class(6, 0), appearance(3, 0), "Cam", BluetoothKind::watch},
      {"odd class bits above the major", 0xffffff00 | device_class(31, 63), {}, "Buds", BluetoothKind::headphones},
      {"LE keyboard", {}, appearance(15, 1), "K", BluetoothKind::keyboard},
      {"LE mouse", {}, appearance(15, 2), "M", BluetoothKind::mouse},
      {"LE gamepad", {}, appearance(15, 4), "G", BluetoothKind::gamepad},
      {"LE HID, other sub: name", {}, appearance(15, 9), "Pen", BluetoothKind::other},
      {"LE speaker", {}, appearance(33, 1), "S", BluetoothKind::speaker},
      {"LE audio sink", {}, appearance(33, 2), "S", BluetoothKind::headphones},
      {"LE wearable audio", {}, appearance(37, 0), "S", BluetoothKind::headphones},
      {"LE hearing aid", {}, appearance(41, 1), "S", BluetoothKind::headphones},
      {"LE phone", {}, appearance(1, 0), "P", BluetoothKind::phone},
      {"name wh-", none, {}, "Sony WH-1000XM4", BluetoothKind::headphones},
      {"name boat with space", none, {}, "boAt Rockerz", BluetoothKind::headphones},
      {"name keys", none, {}, "MX Keys", BluetoothKind::keyboard},
      {"name band", none, {}, "Mi Smart Band", BluetoothKind::watch},
      {"name never a phone", none, {}, "Pixel phone", BluetoothKind::other},
      {"no words", none, {}, "Gadget", BluetoothKind::other},
      {"empty", none, {}, "", BluetoothKind::other},
  };
  for (const auto& c : cases) {
    // All rows share one expectation, so without the trace a failure would not tell which row it
    // came from.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device_kind(c.cls, c.look, c.device_name), c.kind);
  }
}

} // namespace
} // namespace pivra
