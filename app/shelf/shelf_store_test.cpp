/*
 * Checks the shelf from its stored form up to the view the pages get. The JSON reader, the loader,
 * the store's changes and the path view each have their own tests, mostly as tables of cases. The
 * store tests compare three things that must agree after every change: the entries in memory, the
 * bytes of shelf.json and the last view handed to the hook. Real temporary folders are used, so
 * links, FIFOs and failing saves come from the file system itself.
 */
#include "app/shelf/shelf_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "app/settings/settings_writer.h"
#include "core/testing/temp_folder.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> paths_of(const std::vector<ShelfEntry>& entries) {
  std::vector<std::string> out;
  for (const ShelfEntry& e : entries) out.push_back(e.path);
  return out;
}

std::vector<fs::path> as_paths(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

// A shelf in a temporary folder with every view its hook was handed.
struct Shelf {
  // Declared first so that it is destroyed last, after the store that writes into it.
  TempFolder folder;
  std::shared_ptr<ShelfStore> store;
  std::vector<std::vector<ShelfItem>> events;

  explicit Shelf(std::vector<ShelfEntry> entries = {}) {
    // Starting entries are handed over without being saved, so shelf.json does not exist until the
    // first change.
    store = std::make_shared<ShelfStore>(folder / "shelf.json", std::move(entries));
    // The hook holds `this`, so a Shelf must stay where it was built.
    store->set_hook([this](const std::vector<ShelfItem>& items) { events.push_back(items); });
  }
  std::string file() const { return read_test_file(folder / "shelf.json"); }
};

TEST(ShelfFile, ReadsEntryArraysKeepingTheEntriesThatRead) {
  struct Case {
    const char* text;
    bool usable;  // an array of entries
    std::size_t entries;
    std::size_t skipped;
  };
  // Two kinds of failure are kept apart. Text after the array, a byte that is not UTF-8 or a
  // top-level object refuses everything, good entries included. A fault inside one entry costs
  // that entry alone, so [1] is a usable array with nothing in it and one error.
  const Case cases[] = {
      {R"([])", true, 0, 0},
      {R"([{"id":"f10","path":"/a","added":16,"extra":[1]}])", true, 1, 0},
      {R"( [{"added":16,"path":"/a","id":"f10"}] )", true, 1, 0},
      {R"({"items":[]})", false, 0, 0},
      {R"([{"id":"f10","path":"/a"}])", true, 0, 1},
      {R"([{"id":"f10","path":"/a","added":16,"id":"f11"}])", true, 0, 1},
      {R"([{"id":"f10","path":"/a","added":-1}])", true, 0, 1},
      {R"([{"id":"f10","path":"/a","added":1.5}])", true, 0, 1},
      {R"([{"id":10,"path":"/a","added":16}])", true, 0, 1},
      {R"([{"id":"f1","path":"/a","added":1},{"id":"f2","path":"/b","added":"x"},{"id":"f3","path":"/c","added":3}])",
       true, 2, 1},
      {R"([{"id":"f10","path":"/a","added":16}] x)", false, 0, 0},
      {"[{\"id\":\"f10\",\"path\":\"/\xff\",\"added\":16}]", false, 0, 0},
      {R"([1])", true, 0, 1},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<JsonError> skipped;
    auto read = read_shelf_entries(c.text, skipped);
    EXPECT_EQ(read.ok(), c.usable) << c.text;
    EXPECT_EQ(read ? read->size() : 0, c.entries) << c.text;
    EXPECT_EQ(skipped.size(), c.skipped) << c.text;
  }
  std::vector<JsonError> skipped;
  EXPECT_EQ(read_shelf_entries(R"([{"id":"f10","path":"/a","added":16,"extra":[1]}])", skipped).value(),
            (std::vector<ShelfEntry>{{"f10", "/a", 16}}));
}

TEST(ShelfFile, LoadsAsStoredOrEmptyAndLeavesABadFileAlone) {
  TempFolder folder;
  EXPECT_TRUE(load_shelf(folder.path())->entries().empty()) << "no file";

  // Both entries name /b, which add would never leave behind; loading must keep them all the same.
  const std::string stored = R"([{"id":"f2","path":"/b","added":2},{"id":"f1","path":"/b","added":1}])";
  write_test_file(folder / "shelf.json", stored);
  auto shelf = load_shelf(folder.path());
  EXPECT_EQ(shelf->path(), folder / "shelf.json");
  EXPECT_EQ(shelf->entries(), (std::vector<ShelfEntry>{{"f2", "/b", 2}, {"f1", "/b", 1}})) << "no de-duplication at load";

  // The entry lacks "added", so the shelf comes up empty, yet the bytes on disk must not change
  // just because they were loaded.
  write_test_file(folder / "shelf.json", R"([{"id":"f1","path":"/b"}])");
  EXPECT_TRUE(load_shelf(folder.path())->entries().empty());
  EXPECT_EQ(read_test_file(folder / "shelf.json"), R"([{"id":"f1","path":"/b"}])");

  fs::remove(folder / "shelf.json");
  // A plain open for reading would wait here for a writer that never comes, and the test would
  // hang.
  ASSERT_EQ(::mkfifo((folder / "shelf.json").c_str(), 0600), 0);
  EXPECT_TRUE(load_shelf(folder.path())->entries().empty()) << "a FIFO neither blocks nor loads";
}

TEST(ShelfStore, AddsBatchesAtTheFrontWithSharedTimeAndNumberedIds) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // paths, newest first, added at time 1
    std::vector<std::string> batch;
    std::vector<std::string> after;
    std::vector<std::string> ids;  // of the batch's entries, front first
  };
  // Ids are "f", the time 0xabc in hexadecimal and the index in the batch, hence "fabc0" onwards.
  // In the case of a path named twice, the third path has index 2, but its entry gives way to the
  // one with index 0, so no "fabc2" remains.
  const Case cases[] = {
      {"three in batch order", {"/old"}, {"/a", "/b", "/c"}, {"/a", "/b", "/c", "/old"}, {"fabc0", "fabc1", "fabc2"}},
      {"the same file again moves to the front", {"/x", "/y"}, {"/y"}, {"/y", "/x"}, {"fabc0"}},
      {"paths differing in case are two files", {"/home/a/x.png"}, {"/home/a/X.png"}, {"/home/a/X.png", "/home/a/x.png"},
       {"fabc0"}},
      {"a path twice in the batch keeps the first", {}, {"/a", "/b", "/a"}, {"/a", "/b"}, {"fabc0", "fabc1"}},
      {"bytes that are not UTF-8 become U+FFFD", {}, {"/tmp/\xff.txt"}, {"/tmp/\xEF\xBF\xBD.txt"}, {"fabc0"}},
  };
  for (const Case& c : cases) {
    std::vector<ShelfEntry> before;
    // Ids "f10", "f11" and time 1 set the older entries apart from those of the batch.
    for (std::size_t i = 0; i < c.before.size(); ++i) before.push_back({"f1" + std::to_string(i), c.before[i], 1});
    Shelf s(before);
    EXPECT_TRUE(s.store->add(as_paths(c.batch), 0xabc));
    const std::vector<ShelfEntry> entries = s.store->entries();
    EXPECT_EQ(paths_of(entries), c.after) << c.name;
    // Covers the front entries that came from the batch; the older ones behind them keep their own
    // id and time.
    for (std::size_t i = 0; i < c.ids.size() && i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].id, c.ids[i]) << c.name;
      EXPECT_EQ(entries[i].added, 0xabcu) << c.name;
    }
    EXPECT_EQ(s.file(), shelf_entries_to_json(entries)) << c.name;
    // One event for the whole batch, not one for each path.
    ASSERT_EQ(s.events.size(), 1u) << c.name;
    EXPECT_EQ(s.events.back(), shelf_view_list(entries)) << c.name;
  }
}

TEST(ShelfStore, KeepsThirtyEntries) {
  std::vector<std::string> thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back("/f" + std::to_string(i));
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back("/g" + std::to_string(i));

  Shelf s;
  EXPECT_TRUE(s.store->add(as_paths(thirty), 1));
  EXPECT_TRUE(s.store->add({"/new"}, 2));
  std::vector<std::string> expected{"/new"};
  // /f29 is the last of the first batch and so counts as the oldest, although all thirty share one
  // time.
  expected.insert(expected.end(), thirty.begin(), thirty.end() - 1);
  EXPECT_EQ(paths_of(s.store->entries()), expected) << "the oldest dropped";

  EXPECT_TRUE(s.store->add(as_paths(forty), 3));
  EXPECT_EQ(paths_of(s.store->entries()), std::vector<std::string>(forty.begin(), forty.begin() + 30));
  // Time 3 followed by index 29; the paths with indexes 30 to 39 were cut off.
  EXPECT_EQ(s.store->entries().back().id, "f329");
}

TEST(ShelfStore, SavesAndNotifiesOnlyForChanges) {
  // Two entries share the id "f1", so the test can show that removal takes all matches and not
  // just the first.
  Shelf s({{"f1", "/a", 1}, {"f2", "/b", 1}, {"f1", "/c", 1}});
  EXPECT_TRUE(s.store->add({}, 5));
  EXPECT_TRUE(s.store->remove("nothing"));
  // Ids are compared byte for byte, so the capital letter matches nothing.
  EXPECT_TRUE(s.store->remove("F1"));
  EXPECT_TRUE(s.events.empty());
  EXPECT_FALSE(fs::exists(s.folder / "shelf.json")) << "nothing changed, nothing written";

  ASSERT_TRUE(s.store->remove("f1"));
  EXPECT_EQ(paths_of(s.store->entries()), std::vector<std::string>{"/b"}) << "every entry with the id goes";
  EXPECT_EQ(s.file(), R"([{"id":"f2","path":"/b","added":1}])");

  EXPECT_TRUE(s.store->clear());
  EXPECT_TRUE(s.store->clear());
  // One event from the removal and one from each clear.
  EXPECT_EQ(s.events.size(), 3u) << "a clear of an empty shelf still saves and notifies";
  EXPECT_EQ(s.file(), "[]");
  EXPECT_TRUE(s.events.back().empty());
  EXPECT_TRUE(temporary_files_in(s.folder.path()).empty());
}

// A change that cannot be saved is refused with the system's reason and
// changes nothing, in memory or on the pages.
TEST(ShelfStore, AFailedSaveIsRefusedWithTheReasonAndChangesNothing) {
  TempFolder folder;
  // A regular file stands where the folder should be, so saving fails with "Not a directory"
  // whatever rights the test runs with.
  write_test_file(folder / "blocked", "");
  const std::vector<ShelfEntry> kept = {{"f1", "/kept", 1}};
  ShelfStore store(folder / "blocked" / "shelf.json", kept);
  int events = 0;
  store.set_hook([&](const std::vector<ShelfItem>&) { ++events; });
  testing::internal::CaptureStderr();
  Status added = store.add({"/a"}, 2);
  Status removed = store.remove("f1");
  Status cleared = store.clear();
  // Taken before the first check, because an ASSERT that fails would otherwise leave the function
  // with the capture still on.
  const std::string err = testing::internal::GetCapturedStderr();
  for (const Status* refused : {&added, &removed, &cleared}) {
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error().message, "could not save the shelf: Not a directory");
  }
  // Compares the start of the output only, that is the first refusal's line.
  EXPECT_EQ(err.rfind("[pivra] could not save the shelf: Not a directory\n", 0), 0u) << err;
  EXPECT_EQ(store.entries(), kept);
  EXPECT_EQ(events, 0);
}

TEST(ShelfStore, TheFileAndTheLastEventFollowTheLastChangeWhenThreadsAddAtOnce) {
  Shelf s;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Every path is different, so none of the 160 adds replaces an earlier entry and the shelf
      // ends up full.
      for (int i = 0; i < 20; ++i) EXPECT_TRUE(s.store->add({"/t" + std::to_string(t) + "/" + std::to_string(i)}, 100 + i));
    });
  }
  for (auto& thread : threads) thread.join();
  const auto entries = s.store->entries();
  EXPECT_EQ(entries.size(), 30u);
  EXPECT_EQ(s.file(), shelf_entries_to_json(entries));
  // 8 threads with 20 adds each give 160 events. The hook appends without a lock of its own, so
  // this also relies on the store calling it for one change at a time, in the order of the
  // changes.
  ASSERT_EQ(s.events.size(), 160u);
  EXPECT_EQ(s.events.back(), shelf_view_list(entries));
}

TEST(ShelfStore, LooksPathsUpByExactId) {
  // With "f1" held twice, a lookup gives the path nearer the front.
  Shelf s({{"f1", "/a", 1}, {"f1", "/b", 1}, {"f2", "/c", 1}});
  EXPECT_EQ(shelf_path(*s.store, "f1"), fs::path("/a"));
  EXPECT_EQ(shelf_path(*s.store, "F2"), std::nullopt);
  EXPECT_EQ(shelf_path_or_error(*s.store, "f2").value(), fs::path("/c"));
  EXPECT_EQ(shelf_path_or_error(*s.store, "f9").error().message, "that item is no longer on the shelf");
}

TEST(ShelfStore, AddsForTheHookOnlyWhileTheFeatureIsOn) {
  TempFolder folder;
  SettingsStore settings(folder / "settings.json", Settings{});
  ShelfStore shelf;
  add_to_shelf_if_enabled(settings, shelf, "/phone/a.jpg");
  Settings off;
  off.features.shelf = false;
  // Changes the settings in the same store the next call reads, so the second file is turned away
  // without the shelf being told anything.
  ASSERT_TRUE(write_settings(settings, off));
  add_to_shelf_if_enabled(settings, shelf, "/phone/b.jpg");
  EXPECT_EQ(paths_of(shelf.entries()), std::vector<std::string>{"/phone/a.jpg"});
}

TEST(ShelfView, SaysWhatThePathNamesNow) {
  TempFolder folder;
  write_test_file(folder / "file.txt", std::string(1023, 'x'));
  fs::create_directory(folder / "dir");
  // Links are followed for size and existence, while the name shown stays the link's own.
  fs::create_symlink(folder / "file.txt", folder / "link");
  fs::create_symlink(folder / "gone", folder / "dangling");
  // A link to itself can never be resolved, so it counts as missing, like the dangling one.
  fs::create_symlink(folder / "loop", folder / "loop");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  write_test_file(folder / "\xff", "x");  // a name that is not UTF-8 cannot be named again
  struct Case {
    std::string on_disk;
    std::string name;
    bool folder;
    std::optional<std::uint64_t> size;
    bool missing;
  };
  // The FIFO exists but is no regular file, so it is neither missing nor given a size. A folder
  // has no size either.
  const Case cases[] = {
      {"file.txt", "file.txt", false, 1023, false},
      {"dir", "dir", true, std::nullopt, false},
      {"link", "link", false, 1023, false},
      {"dangling", "dangling", false, std::nullopt, true},
      {"loop", "loop", false, std::nullopt, true},
      {"fifo", "fifo", false, std::nullopt, false},
      {"absent", "absent", false, std::nullopt, true},
      {"\xff", "\xEF\xBF\xBD", false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // Goes through the same conversion as add, so the view sees the text the shelf would really
    // hold.
    const std::string path = shelf_path_text(folder / c.on_disk);
    const auto items = shelf_view_list({{"f1", path, 1}});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (ShelfItem{"f1", path, c.name, c.folder, c.size, c.missing})) << c.name;
  }
  // Quotes in paths and names are escaped, and an absent size is written as null rather than left
  // out.
  EXPECT_EQ(shelf_view_to_json({{"f1", "/d/a \"b\"", "a \"b\"", false, 5, false}, {"f2", "/d", "d", true, std::nullopt, false}}),
            R"([{"id":"f1","path":"/d/a \"b\"","name":"a \"b\"","folder":false,"size":5,"missing":false},)"
            R"({"id":"f2","path":"/d","name":"d","folder":true,"size":null,"missing":false}])");
}

TEST(ShelfView, NamesThePathsLastComponent) {
  // A trailing slash or "/." is passed over to reach "dir". Where no usable last component is
  // left, as in "/" and "/a/..", the whole path serves as the name, and an empty path gives an
  // empty name.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/a/x.png", "x.png"}, {"/home/a/dir/", "dir"}, {"/home/a/dir/.", "dir"}, {"/", "/"},
      {"relative", "relative"},   {"/a/..", "/a/.."},      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(shelf_item_name(path), name) << path;
}

} // namespace
} // namespace pivra
