/*
 * Runs the downloads loop on a second thread against a temporary folder and watches its cards
 * through the activity store both threads share. The test's thread changes files or settings and
 * then polls for the expected card, since nothing tells it when the loop has caught up. The steps
 * build on one another: card ids count up from 1 over the whole test, so a new step in between
 * shifts the later ones. Closing the broadcast comes last because it ends the loop.
 */
#include "app/providers/downloads/downloads_provider.h"

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Checks every 10 ms for up to 60 s. The call after the loop catches a condition that came true
// during the last sleep.
bool wait_for(const std::function<bool()>& done) {
  for (auto give_up = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < give_up;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The loop on its own thread over a real folder: a growing download, its
// rename, a press, the switch and the end with the broadcast.
TEST(DownloadsProvider, FollowsARealFolderAndEndsWithTheBroadcast) {
  TempFolder data;
  TempFolder downloads;
  test::FakeApp fake;
  SettingsStore settings(data / "settings.json", Settings{});
  auto store = std::make_shared<ActivityStore>();
  ProviderContext context{fake.app, settings, store, std::make_shared<SharedSystemStatus>()};
  // Without an inotify instance to spare on this machine, the folder is
  // followed by looking at it; the cards are the same.
  auto opened = LocalDownloadsFolder::open(downloads.path());
  std::unique_ptr<LocalDownloadsFolder> folder =
      opened ? std::move(*opened) : LocalDownloadsFolder::unwatched(downloads.path());

  // Set once the loop has returned, so the test can put a time limit on the end, which join() does
  // not offer.
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  // The thread uses context, folder and ended by reference, so it has to be joined before they go
  // out of scope.
  std::thread provider([&] {
    run_downloads_loop(context, *folder);
    ended.set_value();
  });
  auto subtitle = [&](const std::string& id) {
    std::optional<Activity> card = store->get(id);
    return card ? card->subtitle.value_or("") : "";
  };
  // Stores the change before announcing it, so a loop woken by the event already finds the new
  // value in the settings.
  auto switch_downloads = [&](bool on) {
    Settings changed = snapshot_settings(settings);
    changed.features.downloads = on;
    ASSERT_TRUE(write_settings(settings, changed).ok());
    emit_settings_changed(*fake.app, changed);
  };

  // Written without closing: the size is followed all the same.
  const std::filesystem::path partial = downloads / "report.pdf.crdownload";
  const int fd = ::open(partial.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string kilobyte(1024, 'x');
  ASSERT_EQ(::write(fd, kilobyte.data(), kilobyte.size()), 1024);
  EXPECT_TRUE(wait_for([&] { return subtitle("pivra.download-1") == "Downloading · 1.0 KB"; }));
  ASSERT_EQ(::write(fd, kilobyte.data(), kilobyte.size()), 1024);
  // The second write goes on at the descriptor's offset, so the file now holds 2048 bytes.
  EXPECT_TRUE(wait_for([&] { return subtitle("pivra.download-1") == "Downloading · 2.0 KB"; }));
  ::close(fd);
  // The finished file keeps the card of its partial name: the id stays 1 and only the subtitle
  // changes.
  std::filesystem::rename(partial, downloads / "report.pdf");
  EXPECT_TRUE(wait_for([&] { return subtitle("pivra.download-1") == "Downloaded · 2.0 KB"; }));

  store->announce(ActionInvoked{"pivra.download-1", "open", "pivra.downloads", std::nullopt});
  EXPECT_TRUE(wait_for([&] { return !fake.opener->opened.empty(); }));
  EXPECT_EQ(fake.opener->opened, (std::vector<std::string>{(downloads / "report.pdf").string()}));

  write_test_file(downloads / "second.zip.part", "abc");
  EXPECT_TRUE(wait_for([&] { return store->get("pivra.download-2").has_value(); }));
  switch_downloads(false);
  EXPECT_TRUE(wait_for([&] { return store->list().empty(); }));
  // The unfinished second.zip.part is still in the folder, but it comes back under a new id, 3
  // instead of 2.
  switch_downloads(true);
  EXPECT_TRUE(wait_for([&] { return store->get("pivra.download-3").has_value(); }));

  store->close_broadcast();
  EXPECT_EQ(end.wait_for(60s), std::future_status::ready);
  provider.join();
}

} // namespace
} // namespace pivra
