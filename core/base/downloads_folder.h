#pragma once
// The user's Downloads folder: XDG_DOWNLOAD_DIR of user-dirs.dirs in the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config; "$HOME/..." or an
// absolute path), else ~/Downloads. The downloads provider watches it and
// the phone link stores received files in it. None without HOME; the
// folder may not exist.

#include <filesystem>
#include <optional>

#include "core/base/data_dir.h"

namespace pivra {

std::optional<std::filesystem::path> downloads_folder(const EnvLookup& env = process_env);

} // namespace pivra
