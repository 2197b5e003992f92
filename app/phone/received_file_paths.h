#pragma once
// The file-system side of files received from a phone: the partial file a
// transfer is written to, and the move to a final name that never replaces
// a file already there.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/phone/phone_files.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::uint32_t kLastNumberedName = 9999;
// " (9999)": room kept in a capped name for its numbered forms.
inline constexpr std::size_t kNumberRoom = 7;

// ".<transfer id>.pivra-part" in the folder.
std::filesystem::path partial_file_path(const std::filesystem::path& folder, std::string_view transfer_id);
// The transfer id of a partial file's name; nothing for another name.
std::optional<std::string> partial_file_transfer_id(std::string_view name);

// Opens the partial file for writing, emptied: never through a link, only a
// regular file, and without any execute permission.
Result<OwnedFile> open_partial_file(const std::filesystem::path& path);

// A cleaned name that could pass for a partial file gets "_" appended, so
// that no later transfer empties it as its own.
std::string unlike_partial_file(std::string name);

// The name cut to `max_bytes` (on a character boundary, keeping an extension
// of up to 16 bytes), leaving room for " (9999)".
std::string capped_file_name(std::string_view name, std::size_t max_bytes);

// Moves the partial file into its folder under the first free name of
// `name`, "name (2)" ... "name (9999)", then numbers from `now`'s low 32 bits;
// a name taken meanwhile is never replaced (the next one is tried). The
// path it was given, or the error's text.
Result<std::filesystem::path> move_to_free_name(const std::filesystem::path& partial, std::string_view name,
                                                std::uint64_t now);

// Whether a failed write means the disk (or the user's quota) is full.
bool is_out_of_space(int error);

} // namespace pivra
