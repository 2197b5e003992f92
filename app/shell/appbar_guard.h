#pragma once
// The guard process of the reserved strip: `pivra_app --appbar-guard <pid>
// <window>` waits for the application with that process id to end and then,
// if the window is gone, removes the window's strip, so that a crash or a
// forced end never leaves an empty band at the top of the screen. It shows
// nothing, writes nothing and always ends with 0.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/appbar.h"

namespace pivra {

// A window handle: White_Space trimmed, one optional '+' or '-', decimal
// digits, signed 64-bit. Nothing for anything else and for 0.
std::optional<std::int64_t> parse_i64_text(std::string_view text);

// The watched process id: decimal, one optional leading '+', nothing
// trimmed, at most 4294967295.
std::optional<std::uint32_t> parse_guard_pid(std::string_view text);

// `args` are the program's arguments after its path, "--appbar-guard" first.
// Missing or invalid arguments end it at once. `wait_for_end` returns when
// the process has ended, or at once when it cannot be watched.
int appbar_guard_main(const std::vector<std::string>& args, AppbarDesktop& desktop,
                      const std::function<void(std::uint32_t pid)>& wait_for_end);

} // namespace pivra
