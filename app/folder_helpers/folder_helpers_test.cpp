/*
 * Checks the helpers that find a free file name, list files by extension and delete the oldest
 * files of a kind. Each case works in a temporary folder of its own with files made for it, so no
 * case sees the leftovers of another. Modification times are set by hand because pruning depends
 * on them, and files written in quick succession could otherwise share one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "app/folder_helpers/list_files.h"
#include "app/folder_helpers/prune_folder.h"
#include "app/folder_helpers/unique_path.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// A file whose modification time is `second` seconds after an arbitrary start.
void make_file(const fs::path& path, int second) {
  write_test_file(path, "x");
  fs::last_write_time(path, fs::file_time_type(std::chrono::hours(400000) + std::chrono::seconds(second)));
}

// A set, because directory iteration has no defined order.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(UniquePath, NumbersTakenNamesAfterTheStem) {
  struct Case {
    std::string name;
    std::vector<std::string> existing;
    std::string expected;
  };
  // The number goes before the last dot, so "a.tar.gz" becomes "a.tar (2).gz". A leading dot
  // starts no extension, and a trailing one is kept at the end. The last case needs a file system
  // that tells upper from lower case.
  const Case cases[] = {
      {"Memo 2025-03-01 101500.wav", {}, "Memo 2025-03-01 101500.wav"},
      {"Memo 2025-03-01 101500.wav", {"Memo 2025-03-01 101500.wav"}, "Memo 2025-03-01 101500 (2).wav"},
      {"Memo 2025-03-01 101500.wav",
       {"Memo 2025-03-01 101500.wav", "Memo 2025-03-01 101500 (2).wav"},
       "Memo 2025-03-01 101500 (3).wav"},
      {"clip", {"clip"}, "clip (2)"},
      {".hidden", {".hidden"}, ".hidden (2)"},
      {"a.tar.gz", {"a.tar.gz"}, "a.tar (2).gz"},
      {"clip.", {"clip."}, "clip (2)."},
      // the numbering has no upper bound and fills no gaps below the first free number
      {"s.png",
       {"s.png", "s (2).png", "s (3).png", "s (4).png", "s (5).png", "s (6).png", "s (7).png", "s (8).png",
        "s (9).png", "s (10).png"},
       "s (11).png"},
      {"S.png", {"s.png"}, "S.png"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const std::string& name : c.existing) write_test_file(folder / name, "");
    EXPECT_EQ(unique_path(folder.path(), c.name), folder / c.expected) << c.name;
  }
}

TEST(UniquePath, ALinkCountsAsTakenAndAMissingFolderGivesThePlainName) {
  TempFolder folder;
  // The link points to nothing, so a test that follows links would call the name free. The name is
  // taken all the same.
  ASSERT_EQ(::symlink("nowhere", (folder / "shot.png").c_str()), 0);
  EXPECT_EQ(unique_path(folder.path(), "shot.png"), folder / "shot (2).png");
  EXPECT_EQ(unique_path(folder / "absent", "shot.png"), folder / "absent" / "shot.png");
}

TEST(ListFiles, MatchesTheExtensionAsEachListingAsks) {
  TempFolder folder;
  // The names ".png" and "png" have no extension, while "a.pngx" and "b.png.bak" have a different
  // one; none of them may be listed.
  for (const char* name : {"shot.png", "shot.PNG", "shot.jpg", ".png", "png", "a.pngx", "b.png.bak"}) {
    make_file(folder / name, 5);
  }
  // Listings go by name alone, so a directory with the extension appears in them as well.
  fs::create_directory(folder / "dir.png");
  auto names = [](std::vector<FolderFile> files) {
    std::set<std::string> out;
    for (const FolderFile& f : files) out.insert(f.path.filename().string());
    return out;
  };
  // This listing wants the extension in lower case exactly; the one below ignores case both in the
  // file names and in what is asked for.
  EXPECT_EQ(names(list_png_files(folder.path())), (std::set<std::string>{"shot.png", "dir.png"}));
  EXPECT_EQ(names(list_files_with_extension(folder.path(), "png")),
            (std::set<std::string>{"shot.png", "shot.PNG", "dir.png"}));
  EXPECT_EQ(names(list_files_with_extension(folder.path(), "PnG")),
            (std::set<std::string>{"shot.png", "shot.PNG", "dir.png"}));
  EXPECT_TRUE(list_png_files(folder / "absent").empty());

  const auto listed = list_png_files(folder.path());
  // Found by name, since "dir.png" is listed too and the order is not what this test is about.
  const auto shot = std::find_if(listed.begin(), listed.end(), [](const FolderFile& f) {
    return f.path.filename() == "shot.png";
  });
  ASSERT_NE(shot, listed.end());
  EXPECT_EQ(shot->path, folder / "shot.png");
  // Makes the same change of clock and precision as the listing, so that the two times can be
  // compared exactly.
  EXPECT_EQ(shot->modified, std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                fs::file_time_type::clock::to_sys(fs::last_write_time(folder / "shot.png"))));
}

TEST(PruneFolder, KeepsTheNewestOfOneKind) {
  struct Case {
    std::uint32_t keep;
    std::size_t wav_files;
    std::size_t expected_left;
  };
  // Of 31 files with 30 to keep, one goes. The case {0, 4, 1} fixes that a limit of 0 still leaves
  // the newest file.
  const Case cases[] = {{30, 31, 30}, {30, 30, 30}, {30, 5, 5}, {1, 4, 1}, {0, 4, 1}, {2, 0, 0}};
  for (const Case& c : cases) {
    TempFolder folder;
    for (std::size_t i = 0; i < c.wav_files; ++i) make_file(folder / ("m" + std::to_string(i) + ".wav"), int(i));
    // Older than every .wav file, so these two would be the first to go if they were counted;
    // "old.wave" guards against matching a mere prefix.
    make_file(folder / "old.txt", -100);
    make_file(folder / "old.wave", -100);
    prune_folder(folder.path(), "wav", c.keep);
    std::set<std::string> expected{"old.txt", "old.wave"};
    // The index is also the age, m0 being the oldest. With 31 files and 30 left, i starts at 1, so
    // m1 to m30 are expected.
    for (std::size_t i = c.wav_files - c.expected_left; i < c.wav_files; ++i) expected.insert("m" + std::to_string(i) + ".wav");
    EXPECT_EQ(names_in(folder.path()), expected) << c.keep << " of " << c.wav_files;
  }
}

TEST(PruneFolder, CountsUpperCaseNamesBreaksTiesByPathAndPassesOverWhatItCannotDelete) {
  TempFolder folder;
  make_file(folder / "TAKE.WAV", 1);
  make_file(folder / "a.wav", 10);
  make_file(folder / "b.wav", 10);  // same time as a.wav: the greater path is the newer
  // The oldest entry is a directory, which has to stay and must not keep the files after it from
  // being deleted.
  fs::create_directory(folder / "older.wav");
  fs::last_write_time(folder / "older.wav", fs::file_time_type(std::chrono::hours(400000)));
  prune_folder(folder.path(), "wav", 1);
  // "TAKE.WAV" is gone, so its upper-case extension was counted, and "a.wav" lost the tie against
  // "b.wav".
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"b.wav", "older.wav"}));

  prune_folder(folder / "absent", "wav", 1);  // nothing to list, nothing happens
}

} // namespace
} // namespace pivra
