#pragma once
// Where the files of the program's own data folder live on disk, and how
// they are saved. A file there may be a link that a dotfile manager made to
// a regular file of the user elsewhere: it is read and saved through the
// link, the new text written beside the link's target and renamed over it,
// so the link stays. Any other link (dangling, to a device, a FIFO, a folder
// or a file of another user) is not followed: the save replaces it with a
// file of the data folder. Saved files are the owner's alone (0600), and the
// folders a save makes are too (0700).

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

// `path` itself, or the regular file of this user that a link at `path`
// leads to (every link on the way resolved).
std::filesystem::path stored_file_target(const std::filesystem::path& path);

// Makes the missing folders of `folder`, each 0700. The error is the
// system's reason alone ("Permission denied").
Status make_private_folders(const std::filesystem::path& folder);

// Saves `bytes` as the stored file `path` (through write_file_atomic, mode
// 0600, which also narrows a file that was wider), making its missing
// folders first. The error is the system's reason alone ("No space left on
// device"); the caller says what could not be saved.
Status save_stored_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace pivra
