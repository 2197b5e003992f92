/*
 * Opens targets by starting xdg-open as a child process, and reveals a file by asking the file
 * manager over D-Bus first. If that call fails, reveal goes through open with the parent folder
 * instead. Success from spawn_detached means that the program started, not that it did its work:
 * its exit status is collected and dropped.
 */
#include "app/platform/xdg_opener.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/platform/dbus_connection.h"
#include "app/platform/thread_main_context.h"

extern char** environ;

namespace pivra {

Status spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error{"nothing to start"};
  std::vector<char*> pointers;
  // The pointers borrow from argv, which outlives the spawn call; the closing null marks the end
  // of the list.
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  pid_t child = 0;
  // posix_spawnp returns the error number itself, so errno is not consulted.
  int failure = posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ);
  if (failure != 0) return Error{fmt::format("could not start {}: {}", argv[0], std::strerror(failure))};
  // Without a wait the ended child would stay a zombie. The thread waits for this pid alone and
  // tries again when a signal interrupts it.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

namespace {

constexpr std::chrono::milliseconds kShowItemsLimit = std::chrono::seconds(3);

// The file manager's own window with the item selected; false when there
// is no session bus or no file manager answers in time (connecting to the
// bus has its own limit: a stale address costs seconds, not forever).
bool show_in_file_manager(const gchar* uri) {
  // Declared before bus, so the connection is destroyed while its context still exists.
  ThreadMainContext context;
  Result<std::unique_ptr<DbusConnection>> bus = DbusConnection::open_session(context);
  if (!bus) return false;
  const gchar* uris[] = {uri, nullptr};
  Result<DbusValue> reply = (*bus)->call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                         "org.freedesktop.FileManager1", "ShowItems",
                                         g_variant_new("(^ass)", uris, ""), kShowItemsLimit, DbusStart::when_absent);
  return reply.ok();
}

} // namespace

Status XdgOpener::open(std::string_view target) { return spawn_detached({"xdg-open", std::string(target)}); }

Status XdgOpener::reveal(const std::filesystem::path& path) {
  GError* error = nullptr;
  // Fails for a relative path, since a file URI needs an absolute one; reveal then returns the
  // error without trying the folder.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::string message = error ? error->message : "not a file path";
    g_clear_error(&error);
    return Error{message};
  }
  const bool shown = show_in_file_manager(uri);
  g_free(uri);
  if (shown) return {};
  return open(path.parent_path().string());
}

} // namespace pivra
