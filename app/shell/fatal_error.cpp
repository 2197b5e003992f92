/*
 * Keeps one process-wide hook behind a mutex; a fatal error runs a copy of it, flushes the C
 * streams and exits without destructors or atexit handlers.
 */
#include "app/shell/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace pivra {
namespace {

void write_to_stderr(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

FatalErrorHook& current_hook() {
  static FatalErrorHook hook = write_to_stderr;
  return hook;
}

} // namespace

FatalErrorHook swap_fatal_error_hook(FatalErrorHook hook) {
  std::lock_guard lock(hook_mutex());
  std::swap(current_hook(), hook);
  return hook;
}

void fatal_error(std::string_view message) {
  // Copied out so the hook runs unlocked; one that swaps hooks would otherwise deadlock.
  FatalErrorHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = current_hook();
  }
  if (hook) hook(message);
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

} // namespace pivra
