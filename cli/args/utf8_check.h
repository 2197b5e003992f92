#pragma once
// UTF-8 checks for command-line words. They live here rather than in the
// ICU-backed text helpers so that the command-line tool loads no ICU at
// start-up (about a millisecond on every run).

#include <string>
#include <string_view>

namespace pivra::cli {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);

// `text` with each byte that is not part of a valid sequence replaced by
// U+FFFD, for showing a refused word in a message.
std::string lossy_utf8(std::string_view text);

} // namespace pivra::cli
