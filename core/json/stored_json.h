#pragma once
// Loading a JSON file of the program's own data folder that a crash, another
// program or a person may have damaged: a link at its name is followed
// only to the user's regular file (stored_file_target), entries of its lists
// that do not read are left out and the others kept, and a file not read
// whole is kept as "<name>.bak" before any save can replace it
// (set_damaged_file_aside).
//
//   auto devices = load_stored_json<std::vector<Device>>(file, kPhoneFileLimit, true, "devices",
//       [](std::string_view text, std::vector<JsonError>& skipped) { return read_devices(text, skipped); });

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/damaged_file.h"
#include "core/base/read_file.h"
#include "core/json/json_reader.h"

namespace pivra {

// `read` gets the text and the list of entries it left out; `list_key` names
// the list in the log line. Nothing when the file is missing, unreadable or
// refused as a whole.
template <class T, class F>
std::optional<T> load_stored_json(const std::filesystem::path& path, std::size_t max_bytes, bool secret,
                                  std::string_view list_key, F&& read) {
  Result<std::string, FileReadError> text = read_stored_file(path, max_bytes);
  if (!text) {
    set_unreadable_file_aside(path, text.error(), secret);
    return std::nullopt;
  }
  std::vector<JsonError> skipped;
  JsonResult<T> value = read(std::string_view(*text), skipped);
  if (!value) {
    set_damaged_file_aside(path, *text, secret, value.error().text());
    return std::nullopt;
  }
  if (!skipped.empty()) set_damaged_file_aside(path, *text, secret, skipped_entries_text(list_key, skipped));
  return std::move(*value);
}

} // namespace pivra
