#pragma once
// Opening a received file with its default program, or showing it in its
// folder; used by the phone link.

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/opener.h"

namespace pivra {

// With `reveal` the path is made absolute (it must exist) and shown selected
// in the file manager; otherwise it is opened with its default program.
// Nothing on success, else the error's text.
std::optional<std::string> open_or_reveal_path(Opener& opener, std::string_view path, bool reveal);

} // namespace pivra
