#include "app/quick/snip_readers.h"

#include <gtest/gtest.h>

#include "app/clipboard/clipboard_text.h"
#include "app/quick/quick_actions.h"
#include "app/quick/quick_commands.h"
#include "app/quick/quick_test_support.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using test::png_of;
using test::white_picture;

// The three exact messages a status change sends; tests compare whole lists of them, so an extra
// or missing announcement fails too.
const std::string kScanning = R"(quick-tools {"reading":false,"scanning":true})";
const std::string kReading = R"(quick-tools {"reading":true,"scanning":false})";
const std::string kIdle = R"(quick-tools {"reading":false,"scanning":false})";

// Waits until the readers' status has been cleared `times` times.
bool cleared(const test::QuickRig& rig, std::size_t times) {
  // Counts idle messages since the rig was made instead of looking at the last one, so a second
  // reader in the same rig needs cleared(rig, 2).
  return test::wait_until([&] {
    const auto sent = rig.sent();
    return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), kIdle)) >= times;
  });
}

// The plain path from press to card. The status is checked right after the start without a wait,
// since start_snip_reader sets it on the calling thread.
TEST(SnipReaders, ATextRequestCopiesTheSnipsText) {
  test::QuickRig rig;
  start_snip_reader(rig.quick, false);
  EXPECT_EQ(rig.quick->status(), (QuickStatus{true, false}));
  ASSERT_TRUE(rig.snips.opened(1));
  // 300 pixels wide, so the engine is handed 3 x 300 = 900.
  rig.snips.drag(png_of(white_picture(300, 100)));
  ASSERT_TRUE(cleared(rig, 1));
  EXPECT_EQ(rig.card_title("pivra.ocr"), "1 line copied");
  EXPECT_EQ(read_clipboard_text(*rig.snips.clipboard), "read off the screen");
  EXPECT_EQ(rig.engines->widths, std::vector<std::uint32_t>{900});  // enlarged three times
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{kReading, kIdle}));
  EXPECT_EQ(rig.quick->status(), QuickStatus{});
}

// The opposite of the enlarging above: a picture 7680 pixels wide reaches the engine at 4096,
// which also shows that a snip of this size gets past the decode limit.
TEST(SnipReaders, An8KSnipIsShrunkForTheEngine) {
  test::QuickRig rig;
  start_snip_reader(rig.quick, false);
  ASSERT_TRUE(rig.snips.opened(1));
  rig.snips.drag(png_of(white_picture(7680, 4320)));
  ASSERT_TRUE(cleared(rig, 1));
  EXPECT_EQ(rig.card_title("pivra.ocr"), "1 line copied");
  EXPECT_EQ(rig.engines->widths, std::vector<std::uint32_t>{4096});
}

// Starts a QR reader and replaces it with a text reader before anything is dragged. One drag must
// then yield one text card and no QR card.
TEST(SnipReaders, ANewerReaderReplacesAWaitingOne) {
  test::QuickRig rig;
  start_snip_reader(rig.quick, true);
  ASSERT_TRUE(rig.snips.opened(1));
  start_snip_reader(rig.quick, false);
  EXPECT_EQ(rig.quick->status(), (QuickStatus{true, false}));
  // Wait for the second selector; a drag made earlier could go to the first, replaced request.
  ASSERT_TRUE(rig.snips.opened(2));
  rig.snips.drag(png_of(white_picture(300, 100)));
  ASSERT_TRUE(cleared(rig, 1));
  EXPECT_EQ(rig.card_title("pivra.ocr"), "1 line copied");
  EXPECT_EQ(rig.card_title("pivra.qr"), std::nullopt);
  // The QR thread left the status to the newer reader: it never cleared it.
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{kScanning, kReading, kIdle}));
}

// Calls start_reader and end_reader directly with made-up request numbers and no threads, so the
// late end of request 1 happens at a fixed point.
TEST(SnipReaders, AnOlderReadersEndNeverClearsTheNewestOnesStatus) {
  test::QuickRig rig;
  rig.quick->start_reader(1, true);
  rig.quick->start_reader(2, false);
  rig.quick->end_reader(1);
  EXPECT_EQ(rig.quick->status(), (QuickStatus{true, false}));
  rig.quick->end_reader(2);
  EXPECT_EQ(rig.quick->status(), QuickStatus{});
  rig.quick->end_reader(2);  // already idle: not announced again
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{kScanning, kReading, kIdle}));
}

// A screenshot takes over the request but not the readers' status, so here the replaced reader
// must still clear it itself. That differs from being replaced by another reader.
TEST(SnipReaders, AScreenshotEndsAWaitingReaderWhichClearsItsStatus) {
  test::QuickRig rig;
  start_snip_reader(rig.quick, true);
  ASSERT_TRUE(rig.snips.opened(1));
  rig.snips.requests->begin();  // what a screenshot does first
  ASSERT_TRUE(cleared(rig, 1));
  EXPECT_EQ(rig.card_title("pivra.qr"), std::nullopt);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{kScanning, kIdle}));
}

// A reader shares the `snipping` flag with the screenshot, and its clear_snipping call must end a
// flag left on by a screenshot still waiting.
TEST(SnipReaders, ARequestSwitchesAWaitingScreenshotsFlagOff) {
  test::QuickRig rig;
  rig.snips.requests->set_snipping(true);
  start_snip_reader(rig.quick, false);
  EXPECT_FALSE(rig.snips.requests->snipping());
  EXPECT_EQ(rig.snips.requests->announced(), (std::vector<bool>{true, false}));
  start_snip_reader(rig.quick, false);  // already off: not announced again
  EXPECT_EQ(rig.snips.requests->announced(), (std::vector<bool>{true, false}));
  // Two readers were started, so the selector to cancel is the second one.
  ASSERT_TRUE(rig.snips.opened(2));
  rig.snips.selector->cancel();
  ASSERT_TRUE(cleared(rig, 1));
}

// Runs both modes through two ways of getting no picture: a cancel, which leaves no trace, and
// bytes that do not decode, which leave a card.
TEST(SnipReaders, CancelledOrUnreadableSnips) {
  for (bool scan : {true, false}) {
    test::QuickRig rig;
    start_snip_reader(rig.quick, scan);
    ASSERT_TRUE(rig.snips.opened(1));
    rig.snips.selector->cancel();  // Esc: no card
    ASSERT_TRUE(cleared(rig, 1));
    EXPECT_TRUE(rig.store->list().empty());

    // The same rig goes on, so the counts of opened selectors and idle messages continue from the
    // first round and are now 2.
    start_snip_reader(rig.quick, scan);
    ASSERT_TRUE(rig.snips.opened(2));
    rig.snips.drag("not a PNG at all");  // in both modes the text reader's failure card
    ASSERT_TRUE(cleared(rig, 2));
    // run_snip_reader posts text_error_card whatever `scan` is, so the card sits under the text
    // reader's id even for a QR request.
    std::optional<Activity> card = rig.store->get("pivra.ocr");
    ASSERT_TRUE(card) << scan;
    EXPECT_EQ(card->title, "Couldn't read the text");
    EXPECT_EQ(card->subtitle, "the snip wasn't an image Pivra can read");
  }
}

// The capture fails before there is anything to drag. The reason goes to stderr, no picture comes
// back, and the status must still return to idle.
TEST(SnipReaders, ASelectorThatCannotOpenClearsTheStatus) {
  test::QuickRig rig;
  rig.snips.selector->failure = "another program holds the pointer or the keyboard";
  testing::internal::CaptureStderr();
  start_snip_reader(rig.quick, true);
  // Waiting first is needed: the message is printed during the capture, which comes before
  // end_reader, so it is complete by the time stderr is read.
  ASSERT_TRUE(cleared(rig, 1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[pivra] could not open the snipping bar: another program holds the pointer or the keyboard\n");
}

// Presses "Copy text" once with no screenshots folder and once with three files in it, and tells
// by the engine's width which file was read.
TEST(QuickActions, CopyTextReadsTheNewestScreenshot) {
  test::QuickRig rig;
  // subscribe() is evaluated on this thread before the new one starts, so a press made right away
  // is not lost.
  std::thread actions(run_quick_actions, rig.store->subscribe(), rig.quick);
  auto press = [&] { rig.store->announce(ActionInvoked{"pivra.screenshot", "copy_text", "pivra.screenshot", std::nullopt}); };

  press();  // no folder yet
  ASSERT_TRUE(test::wait_until([&] { return rig.store->get("pivra.ocr").has_value(); }));
  EXPECT_EQ(rig.store->get("pivra.ocr")->subtitle, "the screenshot is gone");
  // Without this the next wait would be met at once by the old failure card.
  rig.store->remove("pivra.ocr", RemovalReason::deleted);

  const auto folder = rig.folder / "screenshots";
  write_test_file(folder / "old.png", png_of(white_picture(200, 10)));
  write_test_file(folder / "new.png", png_of(white_picture(1200, 10)));
  write_test_file(folder / "newer.PNG", png_of(white_picture(50, 10)));  // not a .png name
  // Explicit times, as files written one after another could share a timestamp.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(folder / "old.png", now - std::chrono::hours(1));
  std::filesystem::last_write_time(folder / "new.png", now - std::chrono::minutes(1));
  std::filesystem::last_write_time(folder / "newer.PNG", now);
  rig.store->announce(ActionInvoked{"pivra.screenshot", "other", "pivra.screenshot", std::nullopt});  // not ours
  press();
  ASSERT_TRUE(test::wait_until([&] { return rig.store->get("pivra.ocr").has_value(); }));
  EXPECT_EQ(rig.store->get("pivra.ocr")->title, "1 line copied");
  // 3 x 1200 = 3600. A single entry also shows that neither the "other" action nor the 50 pixel
  // wide newer.PNG reached the engine.
  EXPECT_EQ(rig.engines->widths, std::vector<std::uint32_t>{3600});  // new.png, enlarged three times

  // Closing the broadcast lets run_quick_actions return; join() would otherwise wait forever.
  rig.store->close_broadcast();
  actions.join();
}

// Asks through the command table, with the quick state managed by a fake app, and expects the same
// JSON fields the status messages carry.
TEST(QuickCommands, StatusAtRest) {
  test::QuickRig rig;
  test::FakeApp fake;
  fake.app->states().manage(rig.quick);
  CommandTable table;
  register_quick_commands(table);
  CommandResult reply = test::call_sync(fake.app, table, "get_quick_tools");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->json, R"({"reading":false,"scanning":false})");
}

} // namespace
} // namespace pivra
