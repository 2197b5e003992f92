#pragma once
// The paired phones and their file, phone.json in the data folder:
//
//   {
//     "devices": [
//       {
//         "id": "pixel-8",
//         "name": "Pixel 8",
//         "key": "<32 bytes, URL-safe Base64 without padding>",
//         "paired_at": 1700000000000,
//         "last_seen": null
//       }
//     ]
//   }
//
// The file holds the device keys: it is written through a temporary sibling
// with mode 0600, like api.json, and so is its backup.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "phone/crypto.h"

namespace pivra {

inline constexpr std::string_view kPhoneFileName = "phone.json";
inline constexpr std::size_t kMaxPairedPhones = 5;

struct Device {
  std::string id;
  std::string name;
  std::string key;  // URL-safe Base64 without padding
  std::uint64_t paired_at = 0;
  std::optional<std::uint64_t> last_seen;
  bool operator==(const Device&) const = default;
};

// The list in file order. A device that does not read is left out, the
// others are kept; the file is empty of devices when it is missing,
// unreadable (a link is followed only to the user's regular file) or not a device file.
// A file not read whole is kept as "phone.json.bak" (mode 0600) with a line
// on standard error; nothing else is written.
std::vector<Device> load_paired_devices(const std::filesystem::path& file);

// The file's text: two-space indentation, no final line break.
std::string paired_devices_text(const std::vector<Device>& devices);

// Saves the list (save_stored_file). A failure is written to standard error
// as "[pivra] could not save paired phones: {}" and returned (the system's
// reason alone); the list in memory is the caller's and stays as it is.
Status save_paired_phones(const std::filesystem::path& file, const std::vector<Device>& devices);

// The 32-byte key of the first device with `id`; none when there is no such
// device or its key is not exactly 32 bytes of strict Base64.
std::optional<SymmetricKey> device_key_for(const std::vector<Device>& devices, std::string_view id);

} // namespace pivra
