#pragma once
// Opening a file with its default program, or showing it in its folder;
// used by the shelf and the phone link.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/opener.h"
#include "app/shell/runnable_file.h"

namespace pivra {

// With `reveal`, or for a file that runs when opened, the path is made
// absolute (it must exist) and shown selected in the file manager;
// otherwise it is opened with its default program. Nothing on success,
// else the error's text.
std::optional<std::string> open_or_reveal_path(Opener& opener, std::string_view path, bool reveal);

} // namespace pivra
