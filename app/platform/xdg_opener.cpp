#include "app/platform/xdg_opener.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace pivra {

Status spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error{"nothing to start"};
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  pid_t child = 0;
  int failure = posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ);
  if (failure != 0) return Error{fmt::format("could not start {}: {}", argv[0], std::strerror(failure))};
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Status XdgOpener::open(std::string_view target) { return spawn_detached({"xdg-open", std::string(target)}); }

Status XdgOpener::reveal(const std::filesystem::path& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::string message = error ? error->message : "not a file path";
    g_clear_error(&error);
    return Error{message};
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus) {
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (reply) {
      shown = true;
      g_variant_unref(reply);
    }
    g_object_unref(bus);
  }
  g_free(uri);
  if (shown) return {};
  return open(path.parent_path().string());
}

} // namespace pivra
