#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/folder_helpers/list_files.h"

namespace pivra {

// Newest first by modification time; on equal times the greater path (byte
// order of its text) counts as newer.
void sort_newest_first(std::vector<FolderFile>& files);

// Thins `folder` to its `keep` newest entries with `extension` (ASCII case
// ignored; a keep of 0 counts as 1, so the newest always stays). The others
// are deleted as files, oldest last; whatever cannot be deleted (a
// sub-folder, no access) is passed over, as is a folder that cannot be listed.
void prune_folder(const std::filesystem::path& folder, std::string_view extension, std::uint32_t keep);

} // namespace pivra
