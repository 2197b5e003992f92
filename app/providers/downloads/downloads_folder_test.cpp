/*
 * Runs LocalDownloadsFolder on real temporary folders, so the kernel's own events and file times
 * decide the results. The watched tests share a fixture whose waits end by a change, an eventfd or
 * a deadline; the others use the unwatched form or a failing open. The steps of a test depend on
 * each other: a wait takes everything queued so far, so earlier changes must be consumed before
 * silence can be expected.
 */
#include "app/providers/downloads/downloads_folder.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The real folder: listing, facts and the inotify wait.
struct LocalFolder : ::testing::Test {
  // A skip or a failed assertion here keeps the test body from running, so the tests use folder
  // without a null check; TearDown still closes the descriptor.
  void SetUp() override {
    auto opened = LocalDownloadsFolder::open(temp.path());
    if (!opened && opened.error().no_watcher) GTEST_SKIP() << "this machine has no inotify instance left: " << opened.error().message;
    ASSERT_TRUE(opened) << opened.error().message;
    folder = std::move(*opened);
  }
  void TearDown() override { ::close(wake_fd); }

  // Waits (generously) for a change; false when none came.
  bool changed_within(std::chrono::milliseconds limit) {
    return folder->wait(wake_fd, std::chrono::steady_clock::now() + limit);
  }

  // Declared before folder, so the watcher is destroyed first and the directory goes after it.
  TempFolder temp;
  std::unique_ptr<LocalDownloadsFolder> folder;
  // A counter of 0 is not readable: the descriptor leaves a wait alone until a test writes to it.
  int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

TEST(LocalDownloadsFolderList, ListsDirectEntriesWithTheirOwnFacts) {
  TempFolder temp;
  std::unique_ptr<LocalDownloadsFolder> folder = LocalDownloadsFolder::unwatched(temp.path());
  write_test_file(temp / "report.pdf.crdownload", "12345");
  fs::create_directory(temp / "folder.part");
  fs::create_symlink(temp / "report.pdf.crdownload", temp / "link.pdf");
  ASSERT_EQ(::mkfifo((temp / "pipe.crdownload").c_str(), 0600), 0);
  write_test_file(temp / "sub" / "inner.part", "x");

  std::vector<std::string> names = folder->names().value();
  // readdir promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.part", "link.pdf", "pipe.crdownload", "report.pdf.crdownload", "sub"}));
  EXPECT_EQ(folder->facts("report.pdf.crdownload")->type, EntryType::regular);
  EXPECT_EQ(folder->facts("report.pdf.crdownload")->size, 5u);
  EXPECT_EQ(folder->facts("link.pdf")->type, EntryType::symlink);
  EXPECT_EQ(folder->facts("pipe.crdownload")->type, EntryType::other);
  EXPECT_EQ(folder->facts("folder.part")->type, EntryType::directory);
  EXPECT_EQ(folder->facts("missing"), std::nullopt);

  struct stat info {};
  ASSERT_EQ(::lstat((temp / "report.pdf.crdownload").c_str(), &info), 0);
  // Nanoseconds since the epoch: 5 s and 7 ns would be 5'000'000'007. Comparing the full value
  // catches a loss of the fraction.
  EXPECT_EQ(folder->facts("report.pdf.crdownload")->modified, info.st_mtim.tv_sec * 1'000'000'000ll + info.st_mtim.tv_nsec);
  EXPECT_GE(folder->now(), folder->facts("report.pdf.crdownload")->modified);
}

TEST_F(LocalFolder, WakesForEntriesComingAndGoingButNotForWritesOrSubfolders) {
  fs::create_directory(temp / "sub");
  write_test_file(temp / "a.part", "x");
  EXPECT_TRUE(changed_within(60s));  // created and written

  // Appending raises no change until the writer closes the file.
  const int fd = ::open((temp / "a.part").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "more", 4), 4);
  // This file is closed after writing, but in a subfolder, which has no watch of its own.
  write_test_file(temp / "sub" / "b.part", "y");
  EXPECT_FALSE(changed_within(300ms));
  ::close(fd);
  EXPECT_TRUE(changed_within(60s));

  // A rename inside the folder queues a move out and a move in. One wait must take both, or the
  // leftover would satisfy the wait after the removal below.
  fs::rename(temp / "a.part", temp / "a");
  EXPECT_TRUE(changed_within(60s));
  fs::remove(temp / "a");
  EXPECT_TRUE(changed_within(60s));

  // The wake-up descriptor ends the wait without a change.
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(wake_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  EXPECT_FALSE(folder->wait(wake_fd, std::nullopt));
}

TEST_F(LocalFolder, ManyChangesAtOnceAreOneWakeUp) {
  // More than the kernel queues by default: the queue overflows.
  for (int i = 0; i < 20000; ++i) {
    // Each file queues a creation and a close after writing, about 40000 events against a default
    // queue of 16384.
    const int fd = ::open((temp / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  EXPECT_TRUE(changed_within(60s));
  // Silence here shows that the first wait emptied the queue, overflow included.
  EXPECT_FALSE(changed_within(100ms));
  EXPECT_EQ(folder->names()->size(), 20000u);
}

TEST_F(LocalFolder, AFolderRemovedAndMadeAgainIsWatchedAgain) {
  fs::remove_all(temp.path());
  EXPECT_TRUE(changed_within(60s));
  EXPECT_EQ(folder->names(), std::nullopt);
  fs::create_directory(temp.path());
  bool back = false;
  // The removal and the new folder may wake the wait separately, so a wake-up counts only once the
  // folder can be listed too.
  for (auto give_up = std::chrono::steady_clock::now() + 60s; !back && std::chrono::steady_clock::now() < give_up;) {
    back = changed_within(5s) && folder->names().has_value();
  }
  ASSERT_TRUE(back);
  // The old watch ended with the old directory, so only a watch on the new one can report this
  // file.
  write_test_file(temp / "new.part", "x");
  EXPECT_TRUE(changed_within(60s));
}

TEST(LocalDownloadsFolderOpen, NamesTheFolderItCannotWatch) {
  auto opened = LocalDownloadsFolder::open("/nonexistent/Downloads");
  ASSERT_FALSE(opened);
  if (opened.error().no_watcher) GTEST_SKIP() << "this machine has no inotify instance left: " << opened.error().message;
  EXPECT_EQ(opened.error().message, "cannot watch /nonexistent/Downloads: No such file or directory");
}

TEST(LocalDownloadsFolderOpen, WithoutAWatcherTheFoldersTimeIsLookedAtEveryTwoSeconds) {
  TempFolder temp;
  // An old folder: its time tells of no recent change.
  const timespec old_times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  // The second entry is the modification time. A folder made just now would count as recently
  // changed at each look and never be quiet.
  ASSERT_EQ(::utimensat(AT_FDCWD, temp.path().c_str(), old_times, 0), 0);
  std::unique_ptr<LocalDownloadsFolder> folder = LocalDownloadsFolder::unwatched(temp.path());
  const int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // A nearer deadline ends the wait without a look; the first look is a change.
  EXPECT_FALSE(folder->wait(wake_fd, std::chrono::steady_clock::now() + 10ms));
  EXPECT_TRUE(folder->wait(wake_fd, std::nullopt));
  // Nothing changed: a look, and the wait goes on to its deadline.
  EXPECT_FALSE(folder->wait(wake_fd, std::chrono::steady_clock::now() + 2500ms));
  write_test_file(temp / "new.part", "x");
  EXPECT_TRUE(folder->wait(wake_fd, std::nullopt));
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(wake_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  // The folder's time is still recent, so a look would report a change; false shows that the
  // descriptor ended the wait before the next look.
  EXPECT_FALSE(folder->wait(wake_fd, std::nullopt));
  ::close(wake_fd);
}

} // namespace
} // namespace pivra
