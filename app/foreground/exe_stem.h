#pragma once

#include <string>
#include <string_view>

namespace pivra {

// A program's name without its folder and without a final ".exe" (in any
// case), as long as something is left: "/usr/bin/tool.EXE" gives "tool", a
// file named ".exe" keeps its name, a path ending in a separator gives "".
std::string exe_stem(std::string_view path);

} // namespace pivra
