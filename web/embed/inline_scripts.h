#pragma once
// Finds the inline scripts of an HTML page (script elements without a src attribute), whose
// hashes a page's policy must list for them to run.

#include <string>
#include <string_view>
#include <vector>

namespace pivra {

std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace pivra
