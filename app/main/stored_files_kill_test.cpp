// Saves killed at any moment: the program's start (stale temporary files go
// first, then the store loads through its own code), then a process that
// saves the store again and again until it is killed with SIGKILL at a
// random moment. A hundred times per store, every load after a kill finds
// the file whole, old or new, and temporary files never pile up.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/clipboard/clip_history.h"
#include "app/focus/focus_session_file.h"
#include "app/focus/focus_startup.h"
#include "app/main/app_state.h"
#include "app/notes/notes_state.h"
#include "app/phone/phone_hub.h"
#include "app/settings/load_settings.h"
#include "app/settings/settings_store.h"
#include "app/shelf/shelf_store.h"
#include "core/base/atomic_file.h"
#include "core/testing/refused_writes.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kKills = 100;
// Saves of these small files take from tens of microseconds to a few
// milliseconds, most of it in the flushes, while the temporary file exists.
constexpr int kLongestWaitUs = 3000;
constexpr std::uint64_t kNow = 1'741'400'000'000;

struct KilledStore {
  std::string name;
  fs::path file;  // under the data folder
  // Writes the first file, in state "A", through the store.
  std::function<void(const fs::path& data)> prepare;
  // Loads the store as the program does; the save that the process that is
  // killed makes again and again, states "A" and "B" in turn.
  std::function<std::function<void()>(const fs::path& data)> load;
  // "A" or "B" as a load finds the file, anything else when it is not whole.
  std::function<std::string(const fs::path& data)> state;
};

std::string state_name(bool a, bool b) { return a ? "A" : b ? "B" : "neither"; }

KilledStore settings_saves() {
  auto save = [](const SettingsStore& store, bool a) {
    Settings settings = snapshot_settings(store);
    settings.theme = a ? Theme::neon : Theme::frost;
    (void)write_settings(store, settings);
  };
  return {"settings", "settings.json",
          [save](const fs::path& data) { save(SettingsStore(data / "settings.json", default_settings()), true); },
          [save](const fs::path& data) -> std::function<void()> {
            SettingsStore store(data / "settings.json", load_settings(data / "settings.json"));
            return [store, save, a = false]() mutable { save(store, a = !a); };
          },
          [](const fs::path& data) {
            const Theme theme = load_settings(data / "settings.json").theme;
            return state_name(theme == Theme::neon, theme == Theme::frost);
          }};
}

KilledStore notes_saves() {
  return {"notes", "notes.json", [](const fs::path& data) { (void)load_notes(data)->save(std::nullopt, "A"); },
          [](const fs::path& data) -> std::function<void()> {
            std::shared_ptr<NotesState> notes = load_notes(data);
            const std::string id = notes->list().notes.at(0).id;
            return [notes, id, a = true]() mutable { (void)notes->save(id, (a = !a) ? "A" : "B"); };
          },
          [](const fs::path& data) {
            const NotesData notes = load_notes(data)->list();
            if (notes.notes.size() != 1) return std::string("neither");
            return state_name(notes.notes[0].text == "A", notes.notes[0].text == "B");
          }};
}

KilledStore shelf_saves() {
  return {"shelf", "shelf.json", [](const fs::path& data) { (void)load_shelf(data)->add({"/A"}, kNow); },
          [](const fs::path& data) -> std::function<void()> {
            std::shared_ptr<ShelfStore> shelf = load_shelf(data);
            return [shelf, a = true, now = kNow]() mutable { (void)shelf->add({(a = !a) ? "/A" : "/B"}, ++now); };
          },
          [](const fs::path& data) {
            const std::vector<ShelfEntry> entries = load_shelf(data)->entries();
            if (entries.empty() || entries.size() > 2) return std::string("neither");
            return state_name(entries[0].path == "/A", entries[0].path == "/B");
          }};
}

KilledStore clipboard_saves() {
  return {"clipboard history", "clipboard.json",
          [](const fs::path& data) { (void)load_clip_history(data)->record("A", kNow); },
          [](const fs::path& data) -> std::function<void()> {
            std::shared_ptr<ClipboardStore> history = load_clip_history(data);
            const bool newest_a = history->list().items.at(0).text == "A";
            return [history, a = newest_a, now = kNow]() mutable { (void)history->record((a = !a) ? "A" : "B", ++now); };
          },
          [](const fs::path& data) {
            const ClipList list = load_clip_history(data)->list();
            if (list.items.empty() || list.items.size() > 2) return std::string("neither");
            return state_name(list.items[0].text == "A", list.items[0].text == "B");
          }};
}

KilledStore paired_phones_saves() {
  const Device phone{"pixel", "Pixel", std::string(43, 'k'), 1, std::nullopt};
  return {"paired phones", "phone.json",
          [phone](const fs::path& data) { (void)save_paired_phones(data / "phone.json", {phone}); },
          [](const fs::path& data) -> std::function<void()> {
            std::shared_ptr<PhoneHub> hub = load_phone_hub(data, std::make_shared<ActivityStore>());
            // Every connection and its end write the phone's last time.
            return [hub, a = false]() mutable {
              touch_device(*hub->devices.lock(), "pixel", (a = !a) ? kNow : kNow + 1);
            };
          },
          [phone](const fs::path& data) {
            const std::vector<Device> devices = load_paired_devices(data / "phone.json");
            if (devices.size() != 1 || devices[0].key != phone.key) return std::string("neither");
            return state_name(devices[0].last_seen != kNow + 1, devices[0].last_seen == kNow + 1);
          }};
}

KilledStore focus_saves() {
  auto session = [](bool a) { return FocusSession{SessionKind::focus, a ? "A" : "B", kNow, kNow + 60'000, 0}; };
  return {"focus session", "usage/focus-session.json",
          [session](const fs::path& data) {
            FocusSessionFile(usage_folder(data) / "focus-session.json").save(SessionChange{1, session(true)});
          },
          [session](const fs::path& data) -> std::function<void()> {
            auto file = std::make_shared<FocusSessionFile>(usage_folder(data) / "focus-session.json");
            (void)file->read();
            return [file, session, n = std::uint64_t{1}]() mutable {
              ++n;
              file->save(SessionChange{n, session(n % 2 == 1)});
            };
          },
          [](const fs::path& data) {
            std::optional<FocusSession> read = FocusSessionFile(usage_folder(data) / "focus-session.json").read();
            return read ? state_name(read->label == "A", read->label == "B") : std::string("neither");
          }};
}

// Starts as the program does (stale temporary files go, the store loads),
// then forks the process that saves, waits until it runs, lets it save for
// a random moment and kills it. False when it did not run.
bool kill_while_saving(const KilledStore& store, const fs::path& data, std::mt19937& random) {
  remove_stale_data_temporaries(data);
  std::function<void()> save = store.load(data);
  int running_pipe[2];
  if (::pipe(running_pipe) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(running_pipe[0]);
    (void)!::write(running_pipe[1], "r", 1);
    for (;;) save();
  }
  ::close(running_pipe[1]);
  pollfd running{running_pipe[0], POLLIN, 0};
  const bool started = child > 0 && ::poll(&running, 1, 30'000) == 1;
  ::close(running_pipe[0]);
  if (started) {
    const int wait_us = std::uniform_int_distribution<int>(0, kLongestWaitUs)(random);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
  }
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return started;
}

TEST(KilledSaves, EveryFileStaysWholeAndNoTemporaryFilePilesUp) {
  std::mt19937 random(20240601);
  int killed_inside_a_save = 0;
  for (const KilledStore& store :
       {settings_saves(), notes_saves(), shelf_saves(), clipboard_saves(), paired_phones_saves(), focus_saves()}) {
    SCOPED_TRACE(store.name);
    TempFolder data;
    store.prepare(data.path());
    ASSERT_EQ(store.state(data.path()), "A");
    const fs::path folder = (data.path() / store.file).parent_path();
    for (int kill = 0; kill < kKills; ++kill) {
      ASSERT_TRUE(kill_while_saving(store, data.path(), random)) << "kill " << kill;
      const std::string state = store.state(data.path());
      ASSERT_TRUE(state == "A" || state == "B") << "kill " << kill << ": " << read_test_file(data.path() / store.file);
      ASSERT_FALSE(fs::exists(fs::symlink_status(backup_path(data.path() / store.file))))
          << "kill " << kill << ": a load found the file damaged";
      const std::size_t left = temporary_files_in(folder).size();
      ASSERT_LE(left, 1u) << "kill " << kill << ": each start removes what the last kill left";
      killed_inside_a_save += static_cast<int>(left);
    }
    remove_stale_data_temporaries(data.path());
    EXPECT_TRUE(temporary_files_in(folder).empty());
  }
  // With nearly all of their time spent in saves, kills land inside them.
  EXPECT_GT(killed_inside_a_save, 0);
  RecordProperty("killed_inside_a_save", killed_inside_a_save);
}

} // namespace
} // namespace pivra
