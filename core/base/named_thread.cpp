/*
 * Starts pthreads directly, which lets the caller choose stack size or detachment, and names each
 * thread from inside before its body runs. Name and body travel in a ThreadStart record whose
 * owner depends on the form: the caller's stack when it waits, the new thread when it is detached.
 */
#include "core/base/named_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

#include <fmt/format.h>

namespace pivra {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  set_thread_name(start->name);
  start->body();
  return nullptr;
}

// Owns its start record, which the waiting form keeps on the caller's stack.
void* detached_thread_main(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  return thread_main(start.get());
}

} // namespace

void set_thread_name(std::string_view name) {
  // Linux refuses a longer name outright instead of shortening it, so it is cut here:
  // "pivra-clipboard-history" becomes "pivra-clipboard".
  std::string truncated(name.substr(0, 15));
  pthread_setname_np(pthread_self(), truncated.c_str());
}

Status run_on_thread_and_wait(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
  // May live on this stack because the function returns only after the join, or when no thread was
  // started.
  ThreadStart start{std::string(name), std::move(body)};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A size the system rejects, such as one below its minimum, skips the creation and is reported
  // like a failed start. The pthread calls return the error number and do not set errno.
  int failure = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (failure == 0) failure = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (failure != 0) return Error{fmt::format("could not start thread {}: {}", name, std::strerror(failure))};
  pthread_join(thread, nullptr);
  return {};
}

Status start_detached_thread(std::string_view name, std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failure = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  // The record is only lent here: if the creation fails, `start` still owns and frees it. After a
  // success the thread may already have deleted it, so it must not be touched again.
  if (failure == 0) failure = pthread_create(&thread, &attributes, detached_thread_main, start.get());
  pthread_attr_destroy(&attributes);
  if (failure != 0) return Error{fmt::format("could not start thread {}: {}", name, std::strerror(failure))};
  start.release();  // the thread owns it now
  return {};
}

} // namespace pivra
