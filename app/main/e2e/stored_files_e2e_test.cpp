// The data folder through the whole program on a private virtual display:
// on a full disk the pages' changes (a note typed, a shelf item removed, a
// clipboard item pinned, a phone removed) are refused with the system's
// reason and the files stay as they were; settings.json kept as a link by a
// dotfile manager is read and saved through the link, which stays; and
// without a runtime folder or a cache folder a second start still hands
// over to the first.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/full_disk.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;

// Writes to `file` until the disk has no room left.
void fill_the_disk(const fs::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) {
  }
  std::fclose(out);
}

// The stored lists, each with something to change.
const std::map<std::string, std::string> kStoredLists = {
    {"notes.json", R"({"notes": [{"id": "n1", "text": "kept note", "updated": 1741400000000}], "pinned": null})"},
    {"shelf.json", R"([{"id":"f1","path":"/etc/hostname","added":1741400000000}])"},
    {"clipboard.json", R"({"items":[{"id":"c1","text":"copied before","pinned":false,"at":1741400000000}]})"},
    {"phone.json", R"({"devices":[{"id":"old-a","name":"Old","key":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",)"
                   R"("last_seen":null,"paired_at":1}]})"},
};

std::map<std::string, std::string> files_in(const fs::path& data) {
  std::map<std::string, std::string> files;
  for (const auto& [name, text] : kStoredLists) files[name] = read_test_file(data / name);
  return files;
}

// Runs itself on a small tmpfs of its own (the data folder) and fills it once
// the program has started.
TEST(StoredFilesE2e, AFullDiskRefusesEveryChangeWithTheSystemsReason) {
  const std::optional<fs::path> full = test::full_disk_folder("256k");
  if (!full) return;
  test::XServer display;
  display.apply_to_process();
  const fs::path data = *full / "data";
  fs::create_directories(data);
  write_test_file(data / "settings.json", "{\"tour_done\": true}\n");
  for (const auto& [name, text] : kStoredLists) write_test_file(data / name, text);
  TempDir runtime;
  TempDir place;  // for app_env's data argument only
  std::map<std::string, std::string> env = e2e::app_env(place, runtime);
  env["PIVRA_DATA_DIR"] = data.string();

  AppProcess app(env);
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 60s)) << app.output();
  fill_the_disk(*full / "filler");
  const std::map<std::string, std::string> before = files_in(data);

  struct Case {
    const char* window;
    const char* command;
    const char* args;
    const char* refusal;
  };
  const Case cases[] = {
      {"island", "notes_save", "{id: null, text: 'typed on a full disk'}", "could not save notes"},
      {"island", "notes_save", "{id: 'n1', text: 'kept note, changed'}", "could not save notes"},
      {"island", "shelf_remove", "{id: 'f1'}", "could not save the shelf"},
      {"island", "clipboard_pin", "{id: 'c1', pinned: true}", "could not save the clipboard history"},
      {"settings", "remove_phone_device", "{id: 'old-a'}", "could not save paired phones"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string id = e2e::next_report_id();
    e2e::run_in_page(app, c.window,
                     std::string("window.__PIVRA__.invoke('") + c.command + "', " + c.args + ").then((r) => report('" +
                         id + " answered ' + JSON.stringify(r)), (e) => report('" + id + " refused ' + e))");
    const std::string refused =
        "command e2e " + id + " refused " + c.refusal + ": No space left on device from " + c.window;
    EXPECT_TRUE(app.wait_for_output(refused, 30s)) << app.output();
  }
  EXPECT_EQ(files_in(data), before) << "nothing was written";
  const std::string listed = e2e::next_report_id();
  e2e::run_in_page(app, "settings",
                   "window.__PIVRA__.invoke('get_phone_status').then((s) => report('" + listed +
                       " phones ' + s.devices.map((d) => d.id).join(',')))");
  EXPECT_TRUE(app.wait_for_output("command e2e " + listed + " phones old-a from settings", 30s))
      << "the phone stays paired: " << app.output();
}

// A dotfile manager keeps settings.json as a link into the user's dotfiles:
// the settings are read through it, and a save from the page writes the
// dotfiles' file and keeps the link.
TEST(StoredFilesE2e, SettingsKeptAsALinkAreReadAndSavedThroughIt) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  TempDir dotfiles;
  const fs::path target = dotfiles.path() / "pivra-settings.json";
  write_test_file(target, "{\"tour_done\": true, \"theme\": \"neon\"}\n");
  fs::create_symlink(target, data.path() / "settings.json");

  AppProcess app(e2e::app_env(data, runtime));
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 90s)) << app.output();
  const std::string id = e2e::next_report_id();
  e2e::run_in_page(app, "settings",
                   "window.__PIVRA__.invoke('get_settings').then((s) => { report('" + id +
                       " theme ' + s.theme); return window.__PIVRA__.invoke('save_settings', {settings: {...s, "
                       "theme: 'frost'}}); }).then((s) => report('" + id + " saved ' + s.theme), (e) => report('" +
                       id + " refused ' + e))");
  ASSERT_TRUE(app.wait_for_output("command e2e " + id + " theme neon from settings", 30s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("command e2e " + id + " saved frost from settings", 30s)) << app.output();
  ASSERT_TRUE(fs::is_symlink(data.path() / "settings.json")) << "the link stays";
  EXPECT_EQ(fs::read_symlink(data.path() / "settings.json"), target);
  EXPECT_NE(read_test_file(target).find("\"theme\": \"frost\""), std::string::npos) << read_test_file(target);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// su, containers and minimal sessions start the program with no runtime
// folder, and a new home has no ~/.cache yet: the one-copy lock still works.
TEST(StoredFilesE2e, WithoutARuntimeFolderASecondStartHandsOver) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;  // for the private buses app_env names only
  TempDir home;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env.erase("XDG_RUNTIME_DIR");
  env["HOME"] = home.path().string();
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("XDG_CACHE_HOME");

  AppProcess first(env);
  ASSERT_TRUE(first.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << first.output();
  const std::string api = read_test_file(data.path() / "api.json");
  ASSERT_FALSE(api.empty());

  AppProcess second(env);
  std::optional<int> code = second.wait_for_exit(60s);
  ASSERT_TRUE(code.has_value()) << second.output();
  EXPECT_EQ(*code, 0) << second.output();
  EXPECT_EQ(second.output().find("local API listening"), std::string::npos) << second.output();
  EXPECT_TRUE(first.wait_for_output("[pivra] second start\n", 60s)) << first.output();
  EXPECT_EQ(read_test_file(data.path() / "api.json"), api) << "the first copy's API stays named";
  EXPECT_TRUE(first.running());
}

} // namespace
} // namespace pivra
