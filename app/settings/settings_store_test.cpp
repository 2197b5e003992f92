/*
 * Exercises the store on real files in a temporary folder: normalising, sharing between copies,
 * hooks, failed saves and saves from several threads. Most tests save a record and then compare
 * what write_settings returned, what snapshot_settings gives and what the file holds. Failures are
 * provoked in two ways, by refusing file writes and by putting a plain file where a folder is
 * needed.
 */
#include "app/settings/settings_store.h"

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "app/settings/load_settings.h"
#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

TEST(SettingsStore, WriteNormalisesStoresAndReturnsTheRecord) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  SettingsStore store(path, load_settings(path));

  Settings wanted;
  // This accent and the animation_ms below do not survive normalising: "red" comes back as #8b7bff
  // and 5 as 150. The theme passes through unchanged, which shows that the rest of the record is
  // kept.
  wanted.accent = "red";
  wanted.theme = Theme::frost;
  wanted.appearance.animation_ms = 5;
  auto stored = write_settings(store, wanted);
  ASSERT_TRUE(stored) << stored.error().message;

  EXPECT_EQ(stored->accent, "#8b7bff");
  EXPECT_EQ(stored->appearance.animation_ms, 150u);
  EXPECT_EQ(stored->theme, Theme::frost);
  // Memory, the file and the returned record must agree after normalising, so each is compared
  // with the same result.
  EXPECT_EQ(snapshot_settings(store), *stored);
  EXPECT_EQ(read_test_file(path), settings_file_text(*stored));
  EXPECT_TRUE(temporary_files_in(folder.path()).empty());
  EXPECT_EQ(load_settings(path), *stored);
}

TEST(SettingsStore, CopiesShareOneRecord) {
  TempFolder folder;
  SettingsStore store(folder / "settings.json", default_settings());
  SettingsStore copy = store;
  Settings s;
  s.theme = Theme::neon;
  ASSERT_TRUE(write_settings(copy, s));
  // The save went through the copy, and the original sees it because both point at the same shared
  // record.
  EXPECT_EQ(snapshot_settings(store).theme, Theme::neon);
}

TEST(SettingsStore, TourDoneStaysSet) {
  TempFolder folder;
  Settings first_run;
  first_run.tour_done = false;
  SettingsStore store(folder / "settings.json", first_run);

  // Not yet done: false is stored as given.
  auto stored = write_settings(store, first_run);
  ASSERT_TRUE(stored);
  // Shows that tour_done is not simply forced to true, which the check at the end of this test
  // could not tell apart.
  EXPECT_FALSE(stored->tour_done);

  Settings done = first_run;
  done.tour_done = true;
  ASSERT_TRUE(write_settings(store, done));

  // A page that still holds the old record cannot clear it again.
  stored = write_settings(store, first_run);
  ASSERT_TRUE(stored);
  // first_run says false, but write_settings finds true in memory and keeps it, in the file as
  // well.
  EXPECT_TRUE(stored->tour_done);
  EXPECT_TRUE(load_settings(folder / "settings.json").tour_done);
}

TEST(SettingsStore, FailedWriteChangesNeitherFileNorMemory) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  SettingsStore store(path, default_settings());
  Settings before;
  before.theme = Theme::aurora;
  ASSERT_TRUE(write_settings(store, before));
  // Taken after a successful save, so there is a real earlier file that the failed save could
  // damage.
  const std::string file_before = read_test_file(path);

  // Writes refused whoever runs the tests make the save fail.
  std::optional<RefusedFileWrites> refused(std::in_place);
  Settings after;
  after.theme = Theme::graphite;
  auto result = write_settings(store, after);
  // Lifted before the checks, so that they run under normal conditions again. The optional makes
  // it possible to end the refusal at this point instead of at the end of the test.
  refused.reset();
  ASSERT_FALSE(result);
  // The system's text for EFBIG, passed on without any addition.
  EXPECT_EQ(result.error().message, "File too large") << "the system's reason, for the caller's sentence";
  EXPECT_TRUE(temporary_files_in(folder.path()).empty());
  EXPECT_EQ(read_test_file(path), file_before);
  EXPECT_EQ(snapshot_settings(store).theme, Theme::aurora);
}

TEST(SettingsStore, HooksHearStoredSavesOfEveryCopyOnly) {
  TempFolder folder;
  SettingsStore store(folder / "settings.json", default_settings());
  std::vector<Theme> heard;
  // Takes a snapshot from inside the hook. This works only if the record's lock has been released
  // by then, and it shows whether the swap came first.
  on_settings_stored(store, [&] { heard.push_back(snapshot_settings(store).theme); });
  SettingsStore copy = store;
  Settings s;
  s.theme = Theme::neon;
  ASSERT_TRUE(write_settings(copy, s));
  std::optional<RefusedFileWrites> refused(std::in_place);
  s.theme = Theme::frost;
  // Refused at the file, so frost must not reach the hook and heard keeps its single entry.
  ASSERT_FALSE(write_settings(store, s));
  refused.reset();
  EXPECT_EQ(heard, std::vector<Theme>{Theme::neon}) << "heard after the swap, and not for a failed save";
}

TEST(SettingsStore, FailedFolderCreationIsReported) {
  TempFolder folder;
  // A plain file takes the place of the parent folder, so the folder for settings.json cannot be
  // created.
  write_test_file(folder / "not-a-folder", "x");
  SettingsStore store(folder / "not-a-folder" / "settings.json", default_settings());
  Settings s;
  s.theme = Theme::neon;
  EXPECT_FALSE(write_settings(store, s));
  EXPECT_EQ(snapshot_settings(store), default_settings());
}

TEST(SettingsStore, RecreatesAMissingDataFolder) {
  TempFolder folder;
  const auto path = folder / "data" / "Pivra" / "settings.json";
  SettingsStore store(path, load_settings(path));
  ASSERT_TRUE(write_settings(store, default_settings()));
  // Removes the folder after the store has already saved into it, so the next save has to create
  // data/Pivra again and cannot rely on an earlier check.
  fs::remove_all(folder / "data");

  Settings s;
  s.size = IslandSize::large;
  auto stored = write_settings(store, s);
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(load_settings(path).size, IslandSize::large);
}

// Two threads save different records while a reader keeps parsing the file.
// The file must always parse, and at the end it must hold what memory holds.
TEST(SettingsStore, ConcurrentSavesKeepFileAndMemoryTogether) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  SettingsStore store(path, default_settings());
  // Puts a complete file in place before the reader starts, so that its first pass has something
  // to parse.
  ASSERT_TRUE(write_settings(store, default_settings()));

  constexpr int kSaves = 60;
  std::atomic<bool> saving{true};
  std::atomic<int> failures{0};
  std::atomic<int> unparsable{0};

  auto saver = [&](Theme theme, std::uint32_t base) {
    for (int i = 0; i < kSaves; ++i) {
      Settings s;
      s.theme = theme;
      // The bases 0 and 100 keep the two savers apart: one uses 0 to 59, the other 100 to 159. The
      // final offset therefore tells which save came last.
      s.top_offset = base + static_cast<std::uint32_t>(i);
      // A long list makes each write take more than one system call.
      for (int k = 0; k < 40; ++k) s.focus.blocklist.push_back("app" + std::to_string(base) + "-" + std::to_string(k));
      // Counted here and checked on the main thread once the savers are done.
      if (!write_settings(store, s)) ++failures;
    }
  };
  std::thread reader([&] {
    while (saving) {
      std::string text = read_test_file(path);
      // A file caught half written would not parse, so this count shows whether a save ever
      // exposed one.
      if (!nlohmann::json::accept(text)) ++unparsable;
    }
  });
  std::thread a(saver, Theme::neon, 0);
  std::thread b(saver, Theme::frost, 100);
  a.join();
  b.join();
  // Cleared only after both savers have finished, so the reader keeps going through all 120 saves.
  saving = false;
  reader.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(unparsable, 0);
  Settings in_memory = snapshot_settings(store);
  // Had the two threads written their files in one order and swapped memory in the other, the file
  // would hold one record and memory the other.
  EXPECT_EQ(read_test_file(path), settings_file_text(in_memory));
  EXPECT_EQ(load_settings(path), in_memory);
  // The last save overall is the last one of either thread, with i at 59, so the offset must be 59
  // or 159. Any other value would mean that an older save had won.
  EXPECT_TRUE(in_memory.top_offset == kSaves - 1 || in_memory.top_offset == 100 + kSaves - 1);
}

} // namespace
} // namespace pivra
