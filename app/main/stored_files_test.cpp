// Every stored file of the application against a data folder that a hostile
// program or a damaged disk left behind: links at the file's name, at the
// names its saves used to use and at its backup's, and files that are not
// what they should be. Each store is loaded and saved through its own code,
// as the program does. Nothing outside the data folder may be read into a
// store or written, except the user's own file that a link at the store's
// name leads to (a dotfile manager's); what can be kept is kept; the user's
// data is never replaced without a copy beside it, and every saved file is
// the owner's alone (0600).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/api/api_info.h"
#include "app/api/start_api.h"
#include "app/clipboard/clip_history.h"
#include "app/focus/focus_session_file.h"
#include "app/focus/focus_startup.h"
#include "app/focus/usage_history.h"
#include "app/http/fake_http.h"
#include "app/main/app_state.h"
#include "app/notes/notes_state.h"
#include "app/phone/connection_steps.h"
#include "app/phone/phone_hub.h"
#include "app/providers/lyrics/lyrics_cache.h"
#include "app/settings/load_settings.h"
#include "app/settings/settings_json.h"
#include "app/settings/settings_store.h"
#include "app/shelf/shelf_store.h"
#include "app/tools/load_or_fetch_rates.h"
#include "core/base/atomic_file.h"
#include "core/base64/base64.h"
#include "core/focus/focus_json.h"
#include "core/testing/refused_writes.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// The three items of every good file; the outside file holds only the last.
const std::vector<std::string> kItems = {"m-one", "m-two", "m-three"};
const std::string kOutsideItem = "m-outside";
constexpr std::uint64_t kStoredAt = 1'741'400'000'000;
const std::string kDay = "2026-03-09";

// One stored file of the application.
struct Store {
  std::string file;   // under the data folder
  bool user_data;     // never replaced without a backup (caches are not)
  bool secret;        // its backup is the owner's alone too
  std::string good;   // holds kItems
  std::string one_bad;  // kItems[1] damaged, the others good; empty: a file without items
  std::string outside;  // a good file of kOutsideItem alone
  // Loads the store as the program does, then saves one change through it;
  // the store's own text of what it loaded.
  std::function<std::string(const fs::path& data)> load_and_save;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from << " twice in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Numbers 111, 222 and 333 go with the three items; 222 becomes a string.
std::string second_damaged(const std::string& good) { return replaced(good, "222", "\"yesterday\""); }

std::uint64_t number_of(std::size_t i) { return 111 * (i + 1); }

Store settings_store() {
  auto text = [](const std::string& monitor, const std::string& place, const std::string& link) {
    return R"({"tour_done": true, "monitor": ")" + monitor + R"(", "weather": {"place": )" + place +
           R"(}, "calendar": {"links": [")" + link + R"("]}})";
  };
  return {"settings.json",
          true,
          false,
          text("m-one", "\"m-two\"", "m-three"),
          text("m-one", "222", "m-three"),
          R"({"monitor": "m-outside"})",
          [](const fs::path& data) {
            SettingsStore store(data / "settings.json", load_settings(data / "settings.json"));
            Settings settings = snapshot_settings(store);
            const std::string loaded = settings_file_text(settings);
            settings.theme = Theme::neon;
            EXPECT_TRUE(write_settings(store, settings));
            return loaded;
          }};
}

Store notes_store() {
  auto text = [](const std::vector<std::string>& ids) {
    NotesData data;
    for (std::size_t i = 0; i < ids.size(); ++i) data.notes.push_back(Note{ids[i], "text", number_of(i)});
    return notes_file_text(data);
  };
  return {"notes.json", true, false, text(kItems), second_damaged(text(kItems)), text({kOutsideItem}),
          [](const fs::path& data) {
            auto notes = load_notes(data);
            const std::string loaded = notes_data_to_json(notes->list());
            EXPECT_TRUE(notes->save(std::nullopt, "a new note"));
            return loaded;
          }};
}

Store shelf_store() {
  auto text = [](const std::vector<std::string>& ids) {
    std::vector<ShelfEntry> entries;
    for (std::size_t i = 0; i < ids.size(); ++i) entries.push_back({ids[i], "/file", number_of(i)});
    return shelf_entries_to_json(entries);
  };
  return {"shelf.json", true, false, text(kItems), second_damaged(text(kItems)), text({kOutsideItem}),
          [](const fs::path& data) {
            auto shelf = load_shelf(data);
            const std::string loaded = shelf_entries_to_json(shelf->entries());
            EXPECT_TRUE(shelf->add({"/new"}, kStoredAt));
            return loaded;
          }};
}

Store clipboard_store() {
  auto text = [](const std::vector<std::string>& ids) {
    ClipList list;
    for (std::size_t i = 0; i < ids.size(); ++i) list.items.push_back({ids[i], "text " + ids[i], number_of(i), false});
    return clip_list_to_json(list);
  };
  return {"clipboard.json", true, false, text(kItems), second_damaged(text(kItems)), text({kOutsideItem}),
          [](const fs::path& data) {
            auto history = load_clip_history(data);
            const std::string loaded = clip_list_to_json(history->list());
            Result<bool> recorded = history->record("copied now", kStoredAt);
            EXPECT_TRUE(recorded.ok() && *recorded);
            return loaded;
          }};
}

Store phone_store() {
  auto text = [](const std::vector<std::string>& ids) {
    std::vector<Device> devices;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      devices.push_back({ids[i], "Pixel", encode_base64url(std::vector<std::uint8_t>(32, 7)), number_of(i), {}});
    }
    return paired_devices_text(devices);
  };
  return {"phone.json", true, true, text(kItems), second_damaged(text(kItems)), text({kOutsideItem}),
          [](const fs::path& data) {
            auto hub = load_phone_hub(data, std::make_shared<ActivityStore>());
            const std::string loaded = paired_devices_text(hub->devices.lock()->devices);
            hub->devices.lock()->window = PairingWindow{SymmetricKey{}, ~std::uint64_t{0}};
            ParsedHello hello;
            hello.device_id = "new-phone";
            hello.pairing = true;
            auto paired = complete_pairing(*hub, hello);
            EXPECT_TRUE(paired) << paired.error().message;
            return loaded;
          }};
}

Store api_store() {
  auto text = [](char digit) { return api_info_bytes(ApiInfo{4000, std::string(64, digit), 7, "0.5.2"}); };
  return {"api.json", false, true, text('a'), "", text('b'),
          [](const fs::path& data) {
            std::optional<std::string> token = choose_api_token(data / "api.json");
            EXPECT_TRUE(token);
            EXPECT_TRUE(write_api_info(data / "api.json", ApiInfo{4001, token.value_or(""), 8, "0.5.2"}));
            // The tokens stand for the items.
            const std::string kept = token.value_or("");
            return kept == std::string(64, 'a') ? std::string("\"m-one\" \"m-two\" \"m-three\"")
                   : kept == std::string(64, 'b') ? "\"" + kOutsideItem + "\""
                                                  : std::string();
          }};
}

Store focus_session_store() {
  auto text = [](const std::string& label) {
    return focus_session_to_json(FocusSession{SessionKind::focus, label, kStoredAt, kStoredAt + 60'000, 0});
  };
  // One session stands for the three items.
  const std::string all = "m-one m-two m-three";
  return {"usage/focus-session.json", true, false, text(all), "", text(kOutsideItem),
          [all](const fs::path& data) {
            FocusSessionFile file(usage_folder(data) / "focus-session.json");
            std::optional<FocusSession> session = file.read();
            std::string loaded;
            if (session && session->label == all) loaded = "\"m-one\" \"m-two\" \"m-three\"";
            if (session && session->label == kOutsideItem) loaded = "\"" + kOutsideItem + "\"";
            file.save(SessionChange{1, FocusSession{SessionKind::focus, "new", kStoredAt, kStoredAt + 1, 0}});
            return loaded;
          }};
}

Store usage_day_store() {
  auto text = [](const std::vector<std::string>& apps) {
    DayUsage day;
    day.date = kDay;
    for (std::size_t i = 0; i < apps.size(); ++i) day.apps[apps[i]] = number_of(i);
    return day_usage_to_json(day);
  };
  return {"usage/" + kDay + ".json", true, false, text(kItems), second_damaged(text(kItems)), text({kOutsideItem}),
          [](const fs::path& data) {
            DayUsage day = load_history(usage_folder(data), kDay);
            const std::string loaded = day_usage_to_json(day);
            day.apps["new"] = 1;
            EXPECT_TRUE(save_day_usage(usage_folder(data), day));
            return loaded;
          }};
}

Store lyrics_store() {
  auto text = [](const std::vector<std::string>& keys) {
    LyricsEntries entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      entries[keys[i]] = LyricsEntry{PlainLyrics{"la"}, kStoredAt - number_of(i)};
    }
    return write_lyrics_cache(entries);
  };
  // A cache, read whole or not at all.
  return {"lyrics.json", false, false, text(kItems), "", text({kOutsideItem}), [](const fs::path& data) {
            LyricsEntries entries = load_lyrics_cache(data / "lyrics.json", kStoredAt);
            std::string loaded;
            for (const auto& [key, entry] : entries) loaded += "\"" + key + "\" ";
            LyricsCache(data / "lyrics.json", entries).store("new", LyricsEntry{PlainLyrics{"la"}, kStoredAt});
            return loaded;
          }};
}

Store rates_store() {
  // Currency codes stand for the items.
  auto text = [](const std::vector<std::string>& codes) {
    Rates rates{"2025-03-07", {{"EUR", 1.0}}, kStoredAt};
    for (const std::string& code : codes) rates.rates[code] = 2.0;
    return rates_to_json(rates);
  };
  return {"rates.json", false, false, text({"ONE", "TWO", "THR"}), "", text({"OUT"}), [](const fs::path& data) {
            FakeHttp http;
            http.answer("https://rates.test/v1/latest?base=EUR",
                        {200, R"({"amount":1.0,"base":"EUR","date":"2025-03-08","rates":{"NEW":1.5}})"});
            auto at = [&http](std::uint64_t now) {
              return RatesSource{"https://rates.test", http.maker(), [now] { return now; }};
            };
            Result<Rates> cached = load_or_fetch_rates(data, at(kStoredAt));
            // Half a day later the service is asked again and the file saved.
            (void)load_or_fetch_rates(data, at(kStoredAt + kRatesFreshMs));
            std::string loaded;
            if (cached && cached->rates.contains("ONE")) loaded = "\"m-one\" \"m-two\" \"m-three\"";
            if (cached && cached->rates.contains("OUT")) loaded = "\"" + kOutsideItem + "\"";
            return loaded;
          }};
}

std::vector<Store> every_store() {
  return {settings_store(), notes_store(),        shelf_store(),     clipboard_store(), phone_store(),
          api_store(),      focus_session_store(), usage_day_store(), lyrics_store(),    rates_store()};
}

// Which of the items (and the outside one) a store's text names.
std::vector<std::string> items_in(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& item : {kItems[0], kItems[1], kItems[2], kOutsideItem}) {
    if (text.find("\"" + item + "\"") != std::string::npos) found.push_back(item);
  }
  return found;
}

// What lies outside the data folder, down to the bytes and modes: it must
// be the same after any load and save.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string what = std::to_string(info.st_mode) + " ";
    if (S_ISREG(info.st_mode)) what += read_test_file(entry.path());
    if (S_ISLNK(info.st_mode)) what += fs::read_symlink(entry.path()).string();
    seen[entry.path().filename().string()] = what;
  }
  return seen;
}

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

enum class Target { dangling, outside_file, dev_zero, fifo };
constexpr Target kTargets[] = {Target::dangling, Target::outside_file, Target::dev_zero, Target::fifo};
// Links at a store's own name that lead to no regular file of the user.
constexpr Target kNotFollowed[] = {Target::dangling, Target::dev_zero, Target::fifo};

const char* name_of(Target target) {
  switch (target) {
    case Target::dangling: return "a dangling link";
    case Target::outside_file: return "a link to a file outside";
    case Target::dev_zero: return "a link to /dev/zero";
    case Target::fifo: return "a link to a FIFO";
  }
  return "";
}

// A data folder and a folder outside it holding a good file of the store
// (with the outside item) and a FIFO.
struct World {
  explicit World(const Store& store) : store(store) {
    fs::create_directories(data / "usage");
    fs::create_directories(outside);
    write_test_file(outside / "user-file", store.outside);
    ::chmod((outside / "user-file").c_str(), 0644);
    EXPECT_EQ(::mkfifo((outside / "fifo").c_str(), 0600), 0);
    before = snapshot(outside);
  }

  fs::path file() const { return data / store.file; }
  fs::path backup() const { return backup_path(file()); }

  void link(const fs::path& at, Target target) const {
    switch (target) {
      case Target::dangling: fs::create_symlink(outside / "made-by-a-save", at); break;
      case Target::outside_file: fs::create_symlink(outside / "user-file", at); break;
      case Target::dev_zero: fs::create_symlink("/dev/zero", at); break;
      case Target::fifo: fs::create_symlink(outside / "fifo", at); break;
    }
  }

  // Starts and saves as the program does: stale temporary files go first.
  std::vector<std::string> start_and_save() const {
    remove_stale_data_temporaries(data);
    std::vector<std::string> loaded = items_in(store.load_and_save(data));
    EXPECT_EQ(snapshot(outside), before) << "nothing outside the data folder is written";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file()))) << "the save made a file of the data folder";
    EXPECT_EQ(mode_of(file()), 0600u) << "the person's data is theirs alone";
    EXPECT_TRUE(temporary_files_in(file().parent_path()).empty());
    return loaded;
  }

  const Store& store;
  TempFolder root;
  fs::path data = root / "data";
  fs::path outside = root / "outside";
  std::map<std::string, std::string> before;
};

TEST(StoredFiles, ALinkAtTheNameIsNeitherReadNorWrittenThroughAndIsKeptAside) {
  for (const Store& store : every_store()) {
    for (Target target : kNotFollowed) {
      SCOPED_TRACE(store.file + " is " + name_of(target));
      World world(store);
      world.link(world.file(), target);
      const fs::path pointed_at = fs::read_symlink(world.file());
      EXPECT_EQ(world.start_and_save(), std::vector<std::string>{}) << "nothing read in its place";
      if (store.user_data) {
        EXPECT_EQ(fs::read_symlink(world.backup()), pointed_at) << "the link itself is kept, as it was";
      }
    }
  }
}

// A dotfile manager keeps the store as a link to the user's file elsewhere:
// it is read through the link, and the save replaces the link's target (the
// owner's alone from then on) while the link stays.
TEST(StoredFiles, ALinkToTheUsersOwnFileIsReadAndSavedThroughAndStays) {
  for (const Store& store : every_store()) {
    SCOPED_TRACE(store.file);
    World world(store);
    world.link(world.file(), Target::outside_file);
    remove_stale_data_temporaries(world.data);
    EXPECT_EQ(items_in(store.load_and_save(world.data)), std::vector<std::string>{kOutsideItem});
    EXPECT_EQ(fs::read_symlink(world.file()), world.outside / "user-file") << "the link stays";
    std::map<std::string, std::string> after = snapshot(world.outside);
    EXPECT_NE(after["user-file"], world.before["user-file"]) << "the save went to the link's target";
    EXPECT_EQ(mode_of(world.outside / "user-file"), 0600u);
    after.erase("user-file");
    world.before.erase("user-file");
    EXPECT_EQ(after, world.before) << "nothing else outside the data folder is written";
    EXPECT_FALSE(fs::exists(fs::symlink_status(world.backup()))) << "a file read whole needs no copy";
  }
}

TEST(StoredFiles, LinksAtTheOldTemporaryNameAreNeverUsed) {
  for (const Store& store : every_store()) {
    for (Target target : kTargets) {
      SCOPED_TRACE(store.file + ".tmp is " + name_of(target));
      World world(store);
      write_test_file(world.file(), store.good);
      fs::path tmp = world.file();
      tmp += ".tmp";
      world.link(tmp, target);
      EXPECT_EQ(world.start_and_save(), kItems);
      EXPECT_FALSE(fs::exists(fs::symlink_status(tmp))) << "a leftover of an older version goes at start";
      EXPECT_FALSE(fs::exists(world.backup())) << "a file read whole needs no copy";
    }
  }
}

TEST(StoredFiles, ALinkAtTheBackupNameIsReplacedNotWrittenThrough) {
  for (const Store& store : every_store()) {
    for (Target target : kTargets) {
      SCOPED_TRACE(store.file + ".bak is " + name_of(target));
      World world(store);
      const std::string damaged = store.one_bad.empty() ? "{\"not UTF-8\": \"\xff\"}" : store.one_bad;
      write_test_file(world.file(), damaged);
      world.link(world.backup(), target);
      world.start_and_save();
      if (store.user_data) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(world.backup())));
        EXPECT_EQ(read_test_file(world.backup()), damaged);
      }
    }
  }
}

// Files that are not what they should be: the store keeps what it can and
// the user's data stays beside the new file until the user looks at it.
TEST(StoredFiles, DamagedFilesKeepWhatTheyCanAndACopyOfTheRest) {
  std::string deep(2'000'000, '[');
  deep.append(2'000'000, ']');
  struct Case {
    const char* what;
    std::function<std::string(const Store&)> text;  // empty: not applicable
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"not UTF-8",
       [](const Store& s) {
         std::string text = s.good;
         return text.insert(text.find('"') + 1, "\xff\xfe");
       },
       {}},
      {"not an object", [](const Store&) { return std::string("5"); }, {}},
      {"two million levels deep", [&deep](const Store&) { return deep; }, {}},
      {"one bad item among good ones", [](const Store& s) { return s.one_bad; }, {kItems[0], kItems[2]}},
  };
  for (const Store& store : every_store()) {
    for (const Case& c : cases) {
      const std::string text = c.text(store);
      if (text.empty()) continue;
      SCOPED_TRACE(store.file + ": " + c.what);
      World world(store);
      write_test_file(world.file(), text);
      if (store.secret) fs::permissions(world.file(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(world.start_and_save(), c.kept);
      if (store.user_data) {
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(world.backup())));
        EXPECT_EQ(fs::file_size(world.backup()), text.size());
        EXPECT_TRUE(read_test_file(world.backup()) == text) << "the copy holds the file as it was";
        if (store.secret) {
          EXPECT_EQ(fs::status(world.backup()).permissions() & fs::perms::all,
                    fs::perms::owner_read | fs::perms::owner_write);
        }
      }
    }
  }
}

TEST(StoredFiles, AFileTooLargeToReadIsKeptAsItWas) {
  for (const Store& store : every_store()) {
    SCOPED_TRACE(store.file);
    World world(store);
    write_test_file(world.file(), "{");
    constexpr std::uintmax_t kSize = 80u * 1000u * 1000u;
    ASSERT_EQ(::truncate(world.file().c_str(), kSize), 0);  // sparse
    EXPECT_TRUE(world.start_and_save().empty());
    if (store.user_data) {
      EXPECT_EQ(fs::file_size(world.backup()), kSize);
    }
  }
}

} // namespace
} // namespace pivra
