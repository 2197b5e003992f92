#include "app/clipboard/clip_history.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/clipboard/clipboard_watcher.h"
#include "app/clipboard/fake_clipboard.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

ClipItem item(std::string id, std::string text, std::uint64_t at, bool pinned = false) {
  return ClipItem{std::move(id), std::move(text), at, pinned};
}

// A history in a temporary folder, watched over a fake clipboard and clock,
// with every list the hook saw.
struct History {
  TempFolder folder;
  std::shared_ptr<ClipboardStore> store;
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  bool feature = true;
  std::uint64_t now = 0x1000;
  std::vector<ClipList> events;
  ClipboardWatcher watcher{ClipboardWatch{[this] { return feature; }, nullptr, clipboard, [this] { return now; }, nullptr}};

  explicit History(std::vector<ClipItem> items = {}) {
    store = std::make_shared<ClipboardStore>(folder / "clipboard.json", std::move(items));
    store->set_hook([this](const ClipList& list) { events.push_back(list); });
    watcher = ClipboardWatcher(ClipboardWatch{[this] { return feature; }, store, clipboard, [this] { return now; }, nullptr});
    watcher.pass();  // takes the sequence number: what is on the clipboard now is not recorded
  }
  void copy(const std::string& text) {
    clipboard->copy_from_other_program({{"UTF8_STRING", text}});
    ++now;
    watcher.pass();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const ClipItem& i : store->list().items) out.push_back(i.text);
    return out;
  }
  std::string file() const { return read_test_file(folder / "clipboard.json"); }
};

// Copies made while the history cannot be saved: each is refused (the list
// stays as saved), and the trouble is told once for all of them, then once
// more that it is over when a copy is saved again.
TEST(ClipHistory, TheWatchersFailedSavesAreToldOnceNotPerCopy) {
  TempFolder folder;
  write_test_file(folder / "blocker", "a file where the folder should be");
  auto store = std::make_shared<ClipboardStore>(folder / "blocker" / "clipboard.json",
                                                std::vector<ClipItem>{item("c1", "kept", 1)});
  auto clipboard = std::make_shared<FakeClipboard>();
  std::vector<std::optional<std::string>> told;
  std::uint64_t now = 0x1000;
  ClipboardWatcher watcher(ClipboardWatch{[] { return true; }, store, clipboard, [&now] { return now; },
                                          [&told](const std::optional<std::string>& trouble) { told.push_back(trouble); }});
  watcher.pass();
  auto copy = [&](const std::string& text) {
    clipboard->copy_from_other_program({{"UTF8_STRING", text}});
    ++now;
    watcher.pass();
  };
  copy("one");
  copy("two");
  copy("three");
  EXPECT_EQ(told, (std::vector<std::optional<std::string>>{"could not save the clipboard history: Not a directory"}));
  EXPECT_EQ(store->list().items, std::vector<ClipItem>{item("c1", "kept", 1)}) << "nothing unsaved is shown";

  std::filesystem::remove(folder / "blocker");
  copy("four");
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(told.back(), std::nullopt) << "the trouble is over";
  EXPECT_EQ(store->list().items.front().text, "four");
  copy("five");
  EXPECT_EQ(told.size(), 2u);
}

TEST(ClipHistory, RecordsCopiesNewestFirstOnceEach) {
  History h;
  h.clipboard->copy_from_other_program({{"UTF8_STRING", "before start"}});
  History started;
  started.clipboard = h.clipboard;
  h.copy("one");
  h.copy("two");
  h.copy("three");
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"three", "two", "one"}));
  EXPECT_EQ(h.store->list().items.back(), item("c10010", "one", 0x1001));
  EXPECT_EQ(h.store->list().items.front().id, "c10032");
  const auto saves = h.events.size();
  h.copy("three");
  EXPECT_EQ(h.events.size(), saves) << "the newest again: no save, no event";
  ASSERT_TRUE(h.store->pin("c10010", true));
  h.copy("one");
  EXPECT_EQ(h.store->list().items.front(), item("c10010", "one", 0x1005, true)) << "moved up, id and pin kept";
  EXPECT_EQ(h.file(), clip_list_to_json(h.store->list()));
  EXPECT_EQ(h.events.back(), h.store->list());
}

TEST(ClipHistory, SkipsWhatIsNotRecorded) {
  History h;
  struct Case {
    const char* name;
    std::vector<ClipboardEntry> entries;
    bool recorded;
  } cases[] = {
      {"20,000 characters", {{"UTF8_STRING", std::string(20000, 'x')}}, true},
      {"20,000 two-byte characters", {{"UTF8_STRING", [] {
          std::string s;
          for (int i = 0; i < 20000; ++i) s += "\xC3\xA9";
          return s;
        }()}}, true},
      {"20,001 characters", {{"UTF8_STRING", std::string(20001, 'y')}}, false},
      {"spaces and line breaks", {{"UTF8_STRING", " \r\n\t\xE2\x80\x83 "}}, false},
      {"empty", {{"UTF8_STRING", ""}}, false},
      {"a secret", {{"UTF8_STRING", "pw"}, {"x-kde-passwordManagerHint", "secret"}}, false},
      {"a picture", {{"image/png", "\x89PNG"}}, false},
  };
  for (const Case& c : cases) {
    const auto before = h.store->list().items.size();
    h.clipboard->copy_from_other_program(c.entries);
    h.watcher.pass();
    EXPECT_EQ(h.store->list().items.size(), before + (c.recorded ? 1 : 0)) << c.name;
  }
  h.clipboard->copy_from_other_program({{"UTF8_STRING", "busy"}});
  h.clipboard->set_busy(true);
  h.watcher.pass();
  h.clipboard->set_busy(false);
  h.watcher.pass();
  EXPECT_NE(h.texts().front(), "busy") << "a change missed while busy is not tried again";
}

TEST(ClipHistory, KeepsFiftyUnpinnedAndEveryPinned) {
  std::vector<ClipItem> items;
  for (int i = 0; i < 50; ++i) items.push_back(item("u" + std::to_string(i), "u" + std::to_string(i), 10, false));
  items.insert(items.begin() + 3, item("p1", "p1", 1, true));
  items.insert(items.begin() + 20, item("p2", "p2", 1, true));
  items.push_back(item("p3", "p3", 1, true));
  History h(items);
  h.copy("new");
  const auto list = h.store->list().items;
  ASSERT_EQ(list.size(), 53u);
  EXPECT_EQ(list.front().text, "new");
  EXPECT_EQ(list[4].id, "p1");
  EXPECT_EQ(list[21].id, "p2");
  EXPECT_EQ(list[51].id, "u48") << "the oldest unpinned (u49) dropped";
  EXPECT_EQ(list[52].id, "p3");
  h.copy("newer");
  EXPECT_EQ(h.store->list().items.size(), 53u);
  EXPECT_EQ(h.store->list().items[51].id, "u47");
}

TEST(ClipHistory, CommandsPinDeleteAndClear) {
  std::vector<ClipItem> items;
  for (int i = 0; i < 50; ++i) items.push_back(item("p" + std::to_string(i), "p" + std::to_string(i), 1, true));
  items.push_back(item("u", "u", 1, false));
  History h(items);
  EXPECT_EQ(h.store->pin("u", true).error().message, "at most 50 items can be pinned");
  EXPECT_EQ(h.store->pin("p0", true).error().message, "at most 50 items can be pinned") << "even a pinned one";
  EXPECT_TRUE(h.store->pin("p0", false));
  EXPECT_EQ(h.store->pin("nothing", false).error().message, kClipItemGone);
  const auto events = h.events.size();
  EXPECT_TRUE(h.store->remove("nothing"));
  EXPECT_EQ(h.events.size(), events) << "no match: no save, no event";
  EXPECT_TRUE(h.store->clear_unpinned());
  EXPECT_EQ(h.store->list().items.size(), 49u);
  EXPECT_TRUE(h.store->clear_unpinned());
  EXPECT_EQ(h.events.size(), events + 2) << "clearing notifies even when nothing went";
  EXPECT_TRUE(h.store->remove("p1"));
  EXPECT_EQ(h.store->text_of("p1"), std::nullopt);
  History empty;
  EXPECT_EQ(empty.store->pin("x", false).error().message, kClipItemGone);
}

TEST(ClipHistory, FeatureOffErasesEverythingOnceAndTheFile) {
  History h({item("p", "pinned", 1, true)});
  h.copy("a");
  ASSERT_TRUE(std::filesystem::exists(h.folder / "clipboard.json"));
  h.feature = false;
  h.watcher.pass();
  EXPECT_TRUE(h.store->list().items.empty());
  EXPECT_EQ(h.events.back(), ClipList{});
  EXPECT_FALSE(std::filesystem::exists(h.folder / "clipboard.json"));
  const auto events = h.events.size();
  h.watcher.pass();
  EXPECT_EQ(h.events.size(), events);
  h.feature = true;
  h.clipboard->copy_from_other_program({{"UTF8_STRING", "while off"}});
  h.watcher.pass();
  EXPECT_TRUE(h.store->list().items.empty()) << "the first pass after switching on only takes the number";
  h.copy("after");
  EXPECT_EQ(h.texts(), std::vector<std::string>{"after"});

  History off_from_start({item("p", "kept", 1, true)});
  write_test_file(off_from_start.folder / "clipboard.json", "{}");
  ClipboardWatcher never_on(ClipboardWatch{[] { return false; }, off_from_start.store, off_from_start.clipboard, [] { return 1; }, nullptr});
  never_on.pass();
  EXPECT_EQ(off_from_start.texts(), std::vector<std::string>{"kept"}) << "off from the start: nothing cleared";
  EXPECT_TRUE(std::filesystem::exists(off_from_start.folder / "clipboard.json"));
}

// The thread sleeps until the clipboard tells of a change or it is poked
// (the feature switch moved): nothing times its passes.
TEST(ClipHistory, TheWatcherThreadLooksOnEveryChangeAndPoke) {
  TempFolder folder;
  auto store = std::make_shared<ClipboardStore>(folder / "clipboard.json", std::vector<ClipItem>{});
  auto clipboard = std::make_shared<FakeClipboard>();
  clipboard->copy_from_other_program({{"UTF8_STRING", "before start"}});
  std::atomic<bool> feature{true};
  auto started = ClipboardWatcherThread::start(
      ClipboardWatch{[&] { return feature.load(); }, store, clipboard, [] { return std::uint64_t{7}; }, nullptr});
  ASSERT_TRUE(started);
  const auto texts = [&] {
    std::vector<std::string> out;
    for (const ClipItem& i : store->list().items) out.push_back(i.text);
    return out;
  };
  const auto wait_for = [](const auto& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
  };
  // Copied again until seen: a copy before the thread's first pass is only
  // taken as its starting number.
  EXPECT_TRUE(wait_for([&] {
    clipboard->copy_from_other_program({{"UTF8_STRING", "one"}});
    return texts() == std::vector<std::string>{"one"};
  }));
  clipboard->copy_from_other_program({{"UTF8_STRING", "two"}});
  EXPECT_TRUE(wait_for([&] { return texts() == std::vector<std::string>{"two", "one"}; }));
  feature = false;
  (*started)->poker()();
  EXPECT_TRUE(wait_for([&] { return texts().empty(); })) << "the feature went off";
  std::function<void()> poke = (*started)->poker();
  started->reset();
  poke();  // after the thread has gone
}

TEST(ClipHistory, LoadsTheItemsThatReadAndNeverRewritesTheFile) {
  const std::string good = R"({"items":[{"id":"c1","text":"a","at":5,"extra":1},{"id":"c2","text":"b","pinned":true,"at":6}],"more":0})";
  std::string many = R"({"items":[)";
  for (int i = 0; i < 10000; ++i) many += (i ? "," : "") + std::string(R"({"id":"c","text":"t","at":1})");
  many += "]}";
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t items;
  } cases[] = {
      {"well formed", good, 2},
      {"10,000 items, as stored", many, 10000},
      {"duplicate key", R"({"items":[{"id":"c1","id":"c2","text":"a","at":5}]})", 0},
      {"without at", R"({"items":[{"id":"c1","text":"a"}]})", 0},
      {"invalid UTF-8", "{\"items\":[{\"id\":\"c1\",\"text\":\"\xFF\",\"at\":5}]}", 0},
      {"trailing text", good + "x", 0},
      {"pinned not a boolean", R"({"items":[{"id":"c1","text":"a","at":5,"pinned":1}]})", 0},
      {"one bad item of three",
       R"({"items":[{"id":"c1","text":"a","at":5},{"id":"c2","at":6},{"id":"c3","text":"c","at":7}]})", 2},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_test_file(folder / "clipboard.json", c.bytes);
    EXPECT_EQ(load_clip_history(folder.path())->list().items.size(), c.items) << c.name;
    EXPECT_EQ(read_test_file(folder / "clipboard.json"), c.bytes) << c.name;
  }
  TempFolder folder;
  std::filesystem::create_directories(folder / "clipboard.json");
  EXPECT_TRUE(load_clip_history(folder.path())->list().items.empty()) << "a folder";
  EXPECT_EQ(load_clip_history(folder.path() / "missing")->list(), ClipList{});
  std::vector<JsonError> skipped;
  EXPECT_EQ(read_clip_list(good, skipped)->items[0], item("c1", "a", 5));
  EXPECT_EQ(clip_list_to_json(*read_clip_list(good, skipped)),
            R"({"items":[{"id":"c1","text":"a","pinned":false,"at":5},{"id":"c2","text":"b","pinned":true,"at":6}]})");
  EXPECT_TRUE(skipped.empty());
}

// The watcher and the page's commands change the history at once: the file
// and the last event always hold the final list, and events never go back.
TEST(ClipHistory, WatcherAndCommandsAtOnceLeaveFileAndPagesOnTheFinalList) {
  TempFolder folder;
  auto store = std::make_shared<ClipboardStore>(folder / "clipboard.json", std::vector<ClipItem>{});
  std::mutex events_lock;
  std::vector<ClipList> events;
  store->set_hook([&](const ClipList& list) {
    std::lock_guard lock(events_lock);
    events.push_back(list);
  });
  auto clipboard = std::make_shared<FakeClipboard>();
  std::atomic<std::uint64_t> clock{100};
  ClipboardWatcher watcher(ClipboardWatch{[] { return true; }, store, clipboard, [&] { return clock.fetch_add(1); }, nullptr});
  watcher.pass();
  std::thread copier([&] {
    for (int i = 0; i < 300; ++i) {
      clipboard->copy_from_other_program({{"UTF8_STRING", "text " + std::to_string(i)}});
      watcher.pass();
    }
  });
  std::thread page([&] {
    for (int i = 0; i < 300; ++i) {
      const auto items = store->list().items;
      if (!items.empty()) {
        (void)store->pin(items.back().id, i % 2 == 0);
        EXPECT_TRUE(store->remove(items[items.size() / 2].id));
      }
      if (i % 50 == 0) {
        EXPECT_TRUE(store->clear_unpinned());
      }
    }
  });
  copier.join();
  page.join();
  const std::string final_json = clip_list_to_json(store->list());
  EXPECT_EQ(read_test_file(folder / "clipboard.json"), final_json);
  std::lock_guard lock(events_lock);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(clip_list_to_json(events.back()), final_json);
}

} // namespace
} // namespace pivra
