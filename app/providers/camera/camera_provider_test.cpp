// Camera users on a moved device folder: a plain file named "video0" that a
// child process holds open is a camera in use.

#include "app/providers/camera/camera_provider.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "app/providers/camera/camera_watch.h"
#include "app/settings/temp_folder_for_test.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

// A program holding `node` open until it is stopped (it opens the file itself).
test::ServiceProcess hold(const std::filesystem::path& node, const std::filesystem::path& log) {
  // tail -f keeps the file open while it follows it, which makes the child a lasting holder.
  return test::ServiceProcess({"/usr/bin/tail", "-f", node.string()}, {}, false, log);
}

TEST(VideoHolders, TheProcessesThatHoldAVideoNode) {
  TempFolder dev;
  for (const char* name : {"video0", "video1", "audio0", "videoX"}) write_test_file(dev / name, "");
  const std::vector<std::filesystem::path> nodes = video_nodes(dev.path());
  // A node is known by the start of its name, so "videoX" counts and "audio0" does not.
  EXPECT_EQ(nodes, (std::vector<std::filesystem::path>{dev / "video0", dev / "video1", dev / "videoX"}));
  EXPECT_TRUE(video_holders(nodes).empty());

  test::ServiceProcess holder = hold(dev / "video1", dev / "holder.log");
  test::ServiceProcess other = hold(dev / "audio0", dev / "other.log");
  std::vector<VideoHolder> holders;
  // The child opens the file some time after it was started, so the scan is repeated until it
  // shows up.
  ASSERT_TRUE(test::wait_until([&] {
    holders = video_holders(nodes);
    return !holders.empty();
  }));
  // The process on "audio0" is running too, but its file is not among the nodes asked about.
  EXPECT_EQ(holders, (std::vector<VideoHolder>{{static_cast<std::uint32_t>(holder.pid()), "tail"}}));
  holder.stop();
  EXPECT_TRUE(video_holders(nodes).empty());
  EXPECT_TRUE(video_holders({}).empty());
  // A process folder that does not exist gives no holders and no failure.
  EXPECT_TRUE(video_holders(nodes, dev / "no-proc").empty());
}

TEST(CameraWatch, HearsOpensClosesAndNewNodesOnly) {
  TempFolder dev;
  write_test_file(dev / "video0", "");
  CameraWatch watch(dev.path());
  if (watch.fd() < 0) GTEST_SKIP() << "no inotify instance is left for this user: " << std::strerror(errno);
  // "video0" was written before the watch began, so no event is waiting.
  EXPECT_FALSE(watch.take());
  {
    test::ServiceProcess holder = hold(dev / "video0", dev / "holder.log");
    EXPECT_TRUE(test::wait_until([&] { return watch.take(); }));  // opened
  }
  // Leaving the block ended the child, and the kernel closed its file.
  EXPECT_TRUE(test::wait_until([&] { return watch.take(); }));  // closed as it ended
  write_test_file(dev / "notes.txt", "x");
  // No waiting is needed: inotify queues the event during the write, so a wrongly reported file
  // would show at once.
  EXPECT_FALSE(watch.take());
  write_test_file(dev / "video1", "");
  EXPECT_TRUE(test::wait_until([&] { return watch.take(); }));
  // The list of nodes follows additions and removals without a new watch.
  EXPECT_EQ(watch.nodes().size(), 2u);
  std::filesystem::remove(dev / "video0");
  EXPECT_TRUE(test::wait_until([&] { return watch.take(); }));
  EXPECT_EQ(watch.nodes(), std::vector<std::filesystem::path>{dev / "video1"});
  CameraWatch missing(dev / "gone");
  EXPECT_FALSE(missing.take());
}

TEST(CameraCard, NamesOthersNeverThisApplication) {
  ActivityStore store;
  CameraCardKeeper keeper(store);
  // Both programs are left out, so there is no card, yet this counts as the first look and lets
  // the next scan date its users.
  keeper.scan({{10, "pivra_app"}, {11, "WebKitWebProcess"}}, 1000);
  EXPECT_FALSE(store.get(kCameraId));

  keeper.scan({{10, "pivra_app"}, {12, "cheese"}}, 2000);
  ASSERT_TRUE(store.get(kCameraId));
  Activity card = *store.get(kCameraId);
  EXPECT_EQ(card.title, "Camera on");
  EXPECT_EQ(card.subtitle, "cheese");
  EXPECT_EQ(card.icon, "builtin:camera");
  EXPECT_EQ(card.state, ActivityState::info);
  EXPECT_EQ(card.template_, ActivityTemplate::status);
  EXPECT_EQ(card.started_at, 2000u);  // cheese began after the first look
  EXPECT_TRUE(card.actions.empty());

  keeper.scan({{12, "cheese"}, {13, "zoom"}, {14, "obs64.exe"}}, 3000);
  // Program names become display names, two are written out and the third is counted as "+1".
  EXPECT_EQ(store.get(kCameraId)->subtitle, "OBS, Zoom +1");
  // The start is the earliest of the users: cheese at 2000, not the others at 3000.
  EXPECT_EQ(store.get(kCameraId)->started_at, 2000u);

  store.remove(kCameraId, RemovalReason::dismissed);
  // The keeper still counts the card as shown, so a dismissed one is written again while the
  // camera is in use.
  keeper.check_store();
  EXPECT_TRUE(store.get(kCameraId));
  keeper.scan({}, 4000);
  EXPECT_FALSE(store.get(kCameraId));
  keeper.scan({{15, "cheese"}}, 5000);
  keeper.switch_off();
  EXPECT_FALSE(store.get(kCameraId));
  // switch_off() forgot the earlier looks, so this is a first look once more, and when cheese
  // began cannot be known.
  keeper.scan({{15, "cheese"}}, 6000);  // switched on again: already there
  EXPECT_EQ(store.get(kCameraId)->started_at, std::nullopt);
}

} // namespace
} // namespace pivra
