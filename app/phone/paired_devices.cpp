/*
 * Turns the list of paired phones into the JSON text of their file and back, and a stored key text
 * into key bytes. On loading, the text passes through read_device_file, which hands the list items
 * to read_device; one that fails lands in `skipped` while its neighbours stay. On saving, the
 * whole text is built by hand in a fixed layout and then goes to save_stored_file in one piece. No
 * state is kept between calls: the list belongs to the caller, and keys stay text in it until
 * device_key_for decodes one.
 */
#include "app/phone/paired_devices.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "core/base/stored_file.h"
#include "core/base/file_limits.h"
#include "core/json/stored_json.h"
#include "core/base64/base64.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

namespace pivra {
namespace {

// The fallbacks after a failed read just let the remaining keys be read; finish then refuses the
// device. A device without paired_at is therefore left out, not kept with 0.
JsonResult<Device> read_device(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"id", "name", "key", "paired_at", "last_seen"};
  JsonObjectReader r(value, "struct Device", keys, UnknownKeys::skip);
  Device device;
  device.id = r.get("id", Need::required, read_string).value_or("");
  device.name = r.get("name", Need::required, read_string).value_or("");
  device.key = r.get("key", Need::required, read_string).value_or("");
  device.paired_at = r.get("paired_at", Need::required, read_u64).value_or(0);
  device.last_seen = r.get("last_seen", Need::optional, read_u64);
  return r.finish(std::move(device));
}

// Keeps every device that reads; the others go to `skipped`.
JsonResult<std::vector<Device>> read_device_file(const JsonValue& value, std::vector<JsonError>& skipped) {
  static constexpr std::string_view keys[] = {"devices"};
  JsonObjectReader r(value, "struct DeviceFile", keys, UnknownKeys::skip);
  auto devices = r.get("devices", Need::defaulted, good_items_reader(read_device, skipped));
  return r.finish(devices.value_or(std::vector<Device>{}));
}

// Lines of the file form: `depth` levels of two spaces.
void new_line(std::string& out, int depth) {
  out += '\n';
  // Depth 2 gives four spaces; depth 0 gives the line break alone.
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void append_key(std::string& out, int depth, std::string_view key) {
  new_line(out, depth);
  append_json_string(out, key);
  out += ": ";
}

} // namespace

std::vector<Device> load_paired_devices(const std::filesystem::path& file) {
  auto devices = load_stored_json<std::vector<Device>>(
      file, kPhoneFileLimit, /*secret=*/true, "devices", [](std::string_view text, std::vector<JsonError>& skipped) {
        return read_json(text, [&skipped](const JsonValue& value) { return read_device_file(value, skipped); });
      });
  // A load that fails ends as an empty list, so the caller cannot tell it from a file without
  // devices.
  return std::move(devices).value_or(std::vector<Device>{});
}

std::string paired_devices_text(const std::vector<Device>& devices) {
  std::string out = "{";
  append_key(out, 1, "devices");
  if (devices.empty()) {
    out += "[]";
  } else {
    out += '[';
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const Device& device = devices[i];
      if (i > 0) out += ',';
      new_line(out, 2);
      out += '{';
      append_key(out, 3, "id");
      append_json_string(out, device.id);
      out += ',';
      append_key(out, 3, "name");
      append_json_string(out, device.name);
      out += ',';
      append_key(out, 3, "key");
      append_json_string(out, device.key);
      out += ',';
      append_key(out, 3, "paired_at");
      out += std::to_string(device.paired_at);
      out += ',';
      append_key(out, 3, "last_seen");
      // An unset time is written as null, not left out; both forms read back as unset.
      out += device.last_seen ? std::to_string(*device.last_seen) : "null";
      new_line(out, 2);
      out += '}';
    }
    new_line(out, 1);
    out += ']';
  }
  new_line(out, 0);
  out += '}';
  return out;
}

Status save_paired_phones(const std::filesystem::path& file, const std::vector<Device>& devices) {
  Status written = save_stored_file(file, paired_devices_text(devices));
  if (!written) {
    std::fputs(fmt::format("[pivra] could not save paired phones: {}\n", written.error().message).c_str(), stderr);
  }
  return written;
}

// Keys are decoded here and not on loading, so a device with a bad key still loads and is listed.
// The first match decides: a later device with the same id is not tried when the first one's key
// is refused.
std::optional<SymmetricKey> device_key_for(const std::vector<Device>& devices, std::string_view id) {
  auto found = std::find_if(devices.begin(), devices.end(), [id](const Device& d) { return d.id == id; });
  if (found == devices.end()) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = decode_base64url(found->key);
  // The size must be checked before the copy below, which would otherwise run past the end of the
  // fixed-size key.
  if (!bytes || bytes->size() != aead_key_size) return std::nullopt;
  SymmetricKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  // The vector frees its memory without clearing it, so the key bytes are wiped first.
  wipe_secret(*bytes);
  return key;
}

} // namespace pivra
