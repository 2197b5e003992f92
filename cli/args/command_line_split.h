#pragma once
// Splitting one command-line string into arguments, the way a program started
// with a single command line (rather than an argument vector) must read it.
// Works on UTF-16 code units, as that command line is given.

#include <string>
#include <string_view>
#include <vector>

namespace pivra::cli {

// `module_path` stands in for argument 0 when `command_line` is empty
// (empty when the program's path cannot be had).
std::vector<std::u16string> split_command_line(std::u16string_view command_line, std::u16string_view module_path);

// UTF-16 to UTF-8 without loss: an unpaired surrogate is kept as its own
// three-byte form, which is not valid UTF-8, so the parser refuses it where
// the grammar expects text.
std::string utf16_to_text(std::u16string_view units);

} // namespace pivra::cli
