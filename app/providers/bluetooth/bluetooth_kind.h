#pragma once
// What sort of device a paired Bluetooth device is: from its class of
// device (classic Bluetooth), else its appearance (Bluetooth LE), else words
// in its name. The name never makes a phone or a computer.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/providers/bluetooth/bluetooth_devices.h"

namespace pivra {

std::optional<BluetoothKind> device_kind_from_class(std::uint32_t major, std::optional<std::uint32_t> minor,
                                                    std::string_view name);
std::optional<BluetoothKind> device_kind_from_appearance(std::uint32_t category, std::optional<std::uint32_t> subcategory);
BluetoothKind device_kind_from_name(std::string_view name);

// The first of the three that decides. `device_class` and `appearance` are
// the raw values BlueZ reports (major (c>>8)&0x1F, minor (c>>2)&0x3F;
// category a>>6, subcategory a&0x3F).
BluetoothKind device_kind(std::optional<std::uint32_t> device_class, std::optional<std::uint16_t> appearance,
                          std::string_view name);

} // namespace pivra
