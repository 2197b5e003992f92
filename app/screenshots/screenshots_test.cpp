#include "app/screenshots/screenshots.h"

#include <gtest/gtest.h>

#include "app/png/png_codec.h"
#include "app/snip/snip_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// Covers the zone shift and the change of day it can cause.
TEST(Screenshots, FileNameInLocalTime) {
  const auto berlin = named_local_zone("Europe/Berlin");
  ASSERT_TRUE(berlin);
  // 3 March 2025, 08:05:07 UTC is 09:05:07 in Berlin.
  EXPECT_EQ(screenshot_file_name(1740989107000, *berlin), "Screenshot 2025-03-03 090507.png");
  // One millisecond before midnight UTC on 3 March is 00:59:59 on 4 March in Berlin; the
  // milliseconds are cut off, not rounded up.
  EXPECT_EQ(screenshot_file_name(1741046399999, *berlin), "Screenshot 2025-03-04 005959.png");
}

// Both saves ask for the same name, as two snips within one second would; the first file must keep
// its contents.
TEST(Screenshots, SavingTakesAFreeNameAndNeedsAFolder) {
  TempFolder folder;
  const fs::path shots = folder / "screenshots";
  const auto first = save_screenshot(shots, "Screenshot 2025-03-03 090507.png", "one");
  const auto second = save_screenshot(shots, "Screenshot 2025-03-03 090507.png", "two");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, shots / "Screenshot 2025-03-03 090507.png");
  EXPECT_EQ(*second, shots / "Screenshot 2025-03-03 090507 (2).png");
  EXPECT_EQ(read_test_file(*first), "one");
  EXPECT_EQ(read_test_file(*second), "two");

  // A plain file at the folder's path makes create_directories fail, so nothing is written.
  write_test_file(folder / "blocked", "a file where the folder should be");
  EXPECT_EQ(save_screenshot(folder / "blocked", "x.png", "three"), std::nullopt);
}

// One file more than the limit, so exactly one has to go.
TEST(Screenshots, PruningKeepsTheNewestThirtyPngFiles) {
  TempFolder folder;
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 31; ++i) {
    const fs::path file = folder / ("shot" + std::to_string(i) + ".png");
    write_test_file(file, "x");
    // shot0 is 100 minutes old and shot30 is 70 minutes old, so a higher number means a newer
    // file.
    fs::last_write_time(file, now - std::chrono::minutes(100 - i));
  }
  // Older than the rest, so it would be the first to go if upper-case endings were counted.
  write_test_file(folder / "OLD.PNG", "not ours by name");
  fs::last_write_time(folder / "OLD.PNG", now - std::chrono::hours(10));
  prune_screenshots(folder.path());
  EXPECT_FALSE(fs::exists(folder / "shot0.png"));
  EXPECT_TRUE(fs::exists(folder / "shot1.png"));
  EXPECT_TRUE(fs::exists(folder / "shot30.png"));
  EXPECT_TRUE(fs::exists(folder / "OLD.PNG"));
}

// The parts a screenshot needs, with the clock fixed at 09:05:07 Berlin time so that the file name
// is known. Members are built in order, and `screenshots` uses the folder, store, shelf and snips
// declared above it.
struct Rig {
  TempFolder folder;
  test::TestSnips snips;
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  std::shared_ptr<ShelfStore> shelf = std::make_shared<ShelfStore>();
  std::shared_ptr<Screenshots> screenshots = std::make_shared<Screenshots>(
      Screenshots{folder.path(), store, shelf, snips.service, [] { return std::uint64_t{1740989107000}; },
                  named_local_zone("Europe/Berlin")});
  // A real one-pixel PNG; its four bytes are one RGBA pixel.
  std::string png = *encode_png(PixelBuffer{1, 1, std::string("\x10\x20\x30\xFF", 4)});

  // A full run announces twice, on and off, so ended(2) means the first run is over. The "off"
  // comes last in run_screenshot, after the file, shelf and card.
  bool ended(std::size_t announcements) const {
    return test::wait_until([&] { return snips.requests->announced().size() >= announcements; });
  }
};

// The flag is checked directly after the call, since take_screenshot sets it on the calling
// thread; the rest waits for the run's end.
TEST(Screenshots, ASnipIsSavedShelvedAndCarded) {
  Rig rig;
  take_screenshot(rig.screenshots);
  EXPECT_TRUE(rig.snips.requests->snipping());
  ASSERT_TRUE(rig.snips.opened(1));
  rig.snips.drag(rig.png);
  ASSERT_TRUE(rig.ended(2));
  EXPECT_EQ(rig.snips.requests->announced(), (std::vector<bool>{true, false}));
  const fs::path file = rig.folder / "screenshots" / "Screenshot 2025-03-03 090507.png";
  EXPECT_EQ(read_test_file(file), rig.png);
  ASSERT_EQ(rig.shelf->entries().size(), 1u);
  EXPECT_EQ(rig.shelf->entries()[0].path, file.string());
  const std::optional<Activity> card = rig.store->get("pivra.screenshot");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Screenshot on the shelf");
  EXPECT_EQ(card->subtitle, "Also copied, ready to paste");
  ASSERT_EQ(card->actions.size(), 1u);
  EXPECT_EQ(card->actions[0], make_action("copy_text", "Copy text", true));
  EXPECT_TRUE(card->expires_at.has_value());
}

// The first request is replaced while its selector is open, so one drag gives one shelf entry.
TEST(Screenshots, PressingSnipTwiceOnlyTheSecondActs) {
  Rig rig;
  take_screenshot(rig.screenshots);
  ASSERT_TRUE(rig.snips.opened(1));
  take_screenshot(rig.screenshots);
  ASSERT_TRUE(rig.snips.opened(2));
  rig.snips.drag(rig.png);
  // Three announcements: one "on" for each press and a single "off".
  ASSERT_TRUE(rig.ended(3));
  // on, on, off: the first request left the flag to the second.
  EXPECT_EQ(rig.snips.requests->announced(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(rig.shelf->entries().size(), 1u);
}

// With no picture save_screenshot is not called, so not even the folder is made.
TEST(Screenshots, CancellingSwitchesSnippingOffWithoutAFile) {
  Rig rig;
  take_screenshot(rig.screenshots);
  ASSERT_TRUE(rig.snips.opened(1));
  rig.snips.selector->cancel();
  ASSERT_TRUE(rig.ended(2));
  EXPECT_FALSE(rig.snips.requests->snipping());
  EXPECT_FALSE(fs::exists(rig.folder / "screenshots"));
  EXPECT_FALSE(rig.store->get("pivra.screenshot"));
}

// Plays the reader's part by hand with the two calls start_snip_reader makes on the shared
// requests.
TEST(Screenshots, AReaderStartingLaterTakesOver) {
  Rig rig;
  take_screenshot(rig.screenshots);
  ASSERT_TRUE(rig.snips.opened(1));
  rig.snips.requests->begin();  // a screen reader's request
  rig.snips.requests->clear_snipping();
  // The screenshot's thread ends without a card and without touching the flag.
  ASSERT_TRUE(test::wait_until([&] { return !rig.snips.selector->any_open(); }));
  EXPECT_EQ(rig.snips.requests->announced(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(rig.store->get("pivra.screenshot"));
}

// Covers the gap between the is_current check and the end of the run. The first run still shelves
// its file, but its end_if_current must leave the flag to the second press.
TEST(Screenshots, ARequestArrivingAsOneEndsKeepsItsOwnFlag) {
  Rig rig;
  take_screenshot(rig.screenshots);
  ASSERT_TRUE(rig.snips.opened(1));
  // The second press comes right after the first run has found itself the newest.
  rig.snips.requests->after_check = [&] { take_screenshot(rig.screenshots); };
  rig.snips.drag(rig.png);
  ASSERT_TRUE(rig.snips.opened(2));
  // The first run is over once it has switched the flag off or tried to.
  ASSERT_TRUE(test::wait_until(
      [&] { return rig.snips.requests->announced().size() > 2 || rig.snips.requests->ends() > 0; }));
  // Still on, with two announcements: the first run's attempt to end changed nothing.
  EXPECT_TRUE(rig.snips.requests->snipping());
  EXPECT_EQ(rig.snips.requests->announced(), (std::vector<bool>{true, true}));
  EXPECT_EQ(rig.shelf->entries().size(), 1u);

  // Cancelling the second request brings the third announcement, its own "off".
  rig.snips.selector->cancel();
  ASSERT_TRUE(rig.ended(3));
  EXPECT_FALSE(rig.snips.requests->snipping());
}

} // namespace
} // namespace pivra
