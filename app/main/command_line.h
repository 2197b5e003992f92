#pragma once
// The switches that turn a start of pivra_app into a short job that ends
// before the data folder is read.

#include <string>
#include <string_view>
#include <vector>

namespace pivra {

enum class StartMode {
  appbar_guard,
  help,
  version,
  unknown,
  register_cli,
  unregister_cli,
  installed,
  uninstalling,
  normal,
};

// `args` are the arguments after the program path. "--appbar-guard" counts
// only as the first argument (the rest are its own); "--help" or "-h"
// anywhere wins over the others, then "--version" or "-V"; then an argument
// that is none of the switches is refused (unknown); then, in this order:
// "--register-cli", "--unregister-cli", "--installed" (the last step of
// `make install`), "--uninstalling" (the first step of `make uninstall`).
// Matching is exact and case-sensitive.
StartMode start_mode(const std::vector<std::string>& args);

// The first argument that is none of the switches; empty when there is none.
std::string first_unknown_switch(const std::vector<std::string>& args);

// What `pivra_app --help` prints: the switches a person may give.
std::string_view help_text();

} // namespace pivra
