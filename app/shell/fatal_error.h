#pragma once
// Internal fatal errors: a thread that cannot start, a broken invariant. The
// message goes to standard error and the process ends at once with a failure
// status; nothing catches it and no clean-up runs. A hook may run first (the
// app bar gives its screen strip back), and then calls the hook it replaced.

#include <functional>
#include <string_view>

namespace pivra {

using FatalErrorHook = std::function<void(std::string_view message)>;

// Installs `hook` and returns the one it replaces (the default writes the
// message as one line to standard error).
FatalErrorHook swap_fatal_error_hook(FatalErrorHook hook);

[[noreturn]] void fatal_error(std::string_view message);

} // namespace pivra
