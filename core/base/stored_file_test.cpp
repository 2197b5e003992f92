// Saving and reading the data folder's files: a dotfile manager's link to a
// regular file of the user is read and saved through (the link stays), any
// other link is replaced, never followed; saved files are 0600 whatever the
// umask or the file's earlier mode, and the folders a save makes are 0700.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/base/read_file.h"
#include "core/base/stored_file.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// lstat, so a link left in place would show its own mode and not that of its target.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(StoredFile, ALinkToTheUsersRegularFileIsReadAndSavedThroughAndStays) {
  TempFolder root;
  fs::create_directories(root / "dotfiles" / "pivra");
  fs::create_directories(root / "data");
  const fs::path target = root / "dotfiles" / "pivra" / "settings.json";
  write_test_file(target, "theirs");
  ::chmod(target.c_str(), 0644);
  // Relative, through a second link: every step is resolved.
  fs::create_symlink(root / "dotfiles", root / "data" / "dots");
  // Resolves in two steps: "dots" leads to root/dotfiles, so the text lands on
  // dotfiles/pivra/settings.json. The relative target counts from the folder that holds the link,
  // not from the working directory.
  fs::create_symlink("dots/pivra/settings.json", root / "data" / "settings.json");
  const fs::path stored = root / "data" / "settings.json";

  auto read = read_stored_file(stored, 1024);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "theirs");
  ASSERT_TRUE(save_stored_file(stored, "ours"));
  EXPECT_TRUE(fs::is_symlink(stored));
  // The link must keep its original relative text; one recreated with the resolved path would fail
  // here.
  EXPECT_EQ(fs::read_symlink(stored), "dots/pivra/settings.json");
  EXPECT_EQ(read_test_file(target), "ours");
  EXPECT_EQ(mode_of(target), 0600u) << "narrowed at the save";
  // A temporary file left beside the target would appear as a second entry.
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "settings.json") << "the new text was renamed over the target";
  }
}

// For each of these targets stored_file_target returns the link's own path: realpath fails on the
// dangling one, and the others are not regular files. Reading is then refused, and saving renames
// a new file over the link.
TEST(StoredFile, OtherLinksAreReplacedNeverFollowed) {
  TempFolder root;
  fs::create_directories(root / "data");
  fs::create_directories(root / "outside" / "folder");
  // Has no writer, so a read that followed the link and opened it in blocking mode would hang the
  // test.
  ASSERT_EQ(::mkfifo((root / "outside" / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    fs::path target;
  };
  const Case cases[] = {{"dangling", root / "outside" / "made-by-a-save"},
                        {"a FIFO", root / "outside" / "fifo"},
                        {"a device", "/dev/null"},
                        {"a folder", root / "outside" / "folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path stored = root / "data" / "notes.json";
    fs::create_symlink(c.target, stored);
    auto read = read_stored_file(stored, 1024);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().kind == FileReadError::Kind::link || read.error().kind == FileReadError::Kind::missing);
    ASSERT_TRUE(save_stored_file(stored, "ours"));
    // symlink_status does not follow links, so a surviving link to a regular file would not pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(stored)));
    EXPECT_EQ(read_test_file(stored), "ours");
    // The next case creates its link under the same name, which must be free.
    fs::remove(stored);
  }
  // Following the dangling link would have created this file, and following the folder link could
  // have left something inside the folder.
  EXPECT_FALSE(fs::exists(root / "outside" / "made-by-a-save"));
  EXPECT_TRUE(fs::is_empty(root / "outside" / "folder"));
}

TEST(StoredFile, FilesAreTheOwnersAloneAndTheFoldersASaveMakesToo) {
  TempFolder root;
  // With no mask to narrow them, modes show exactly what the code asked for: a folder made with
  // 0777 would appear as 0777.
  const mode_t old_mask = ::umask(0);
  const fs::path stored = root / "config" / "Pivra" / "usage" / "2026-03-09.json";
  ASSERT_TRUE(save_stored_file(stored, "{}"));
  EXPECT_EQ(mode_of(stored), 0600u);
  // Three levels are missing at the first save, and each must be private, not just the innermost.
  for (const fs::path& folder : {root / "config", root / "config" / "Pivra", root / "config" / "Pivra" / "usage"}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  const fs::path wide = root / "config" / "Pivra" / "notes.json";
  write_test_file(wide, "{}");
  ::chmod(wide.c_str(), 0666);
  ASSERT_TRUE(save_stored_file(wide, "[]"));
  EXPECT_EQ(mode_of(wide), 0600u) << "narrowed at the next save";
  ::umask(old_mask);
}

TEST(StoredFile, AFailedSaveGivesTheSystemsReasonAlone) {
  TempFolder root;
  write_test_file(root / "file", "x");
  // The parent is a regular file, so make_private_folders stops with ENOTDIR before anything is
  // written. The message carries neither path nor number, since the caller adds its own context.
  Status saved = save_stored_file(root / "file" / "notes.json", "[]");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Not a directory");
}

} // namespace
} // namespace pivra
