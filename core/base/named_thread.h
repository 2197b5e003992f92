#pragma once
// Threads with names (and, where needed, a larger stack). Linux keeps 15
// bytes of a thread's name; the full "pivra-<feature>" name goes in logs.

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

// Names the calling thread; a failure is ignored.
void set_thread_name(std::string_view name);

// Runs `body` on a new thread named `name` with a stack of `stack_bytes` and
// waits for it to end. An error when the thread could not be created.
Status run_on_thread_and_wait(std::string_view name, std::size_t stack_bytes, std::function<void()> body);

// Runs `body` on a new thread named `name` that nobody waits for (a thread
// that lives as long as the process). An error when it could not be created.
Status start_detached_thread(std::string_view name, std::function<void()> body);

} // namespace pivra
