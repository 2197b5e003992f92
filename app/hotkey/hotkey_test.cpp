/*
 * Tests the global shortcut from its parts up to the whole set-up. A stepped record without a
 * thread makes the number of messages and the outcome of each exactly checkable. The tests with a
 * real thread use the fake grabber, simulate presses and wait for statuses to arrive. The last
 * fixture runs the set-up step and the commands on a fake application, where statuses are seen as
 * "hotkey" events.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>
#include <xcb/xproto.h>

#include "app/hotkey/fake_key_grabber.h"
#include "app/hotkey/hotkey_commands.h"
#include "app/hotkey/hotkey_keysym.h"
#include "app/hotkey/hotkey_setup.h"
#include "app/settings/settings_json.h"
#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

const std::string kTakenM = "Ctrl+Alt+M is already used by another app or by the desktop. Pick another shortcut.";

// A record with a queue but no thread: the test takes the messages and does
// what the thread would do for each, one step at a time.
struct SteppedShortcut {
  HotkeyRecord record;
  FakeKeyGrabber grabber;
  std::vector<HotkeyStatus> statuses;
  // The lambda holds this, so the object must stay where it was made. No toggle callback is
  // needed, as handle_posted never takes presses.
  HotkeyCallbacks callbacks{nullptr, [this](const HotkeyStatus& status) { statuses.push_back(status); }};

  SteppedShortcut() {
    // Any id but 0 will do; with 0, post_hotkey_message would return before it reaches the queue.
    record.thread_id = 1;
    record.queue = *HotkeyQueue::create();
  }
  // Handles every posted message; how many there were.
  int handle_posted() {
    int messages = 0;
    // Ends when the non-blocking queue is empty, so no message posted by one step is left to be
    // counted in the next.
    while (record.queue->take()) {
      ++messages;
      reregister_hotkey(*record.state, grabber, callbacks);
    }
    return messages;
  }
};

// The steps share one record and run in order, each building on the wish, pause flag and held
// combination left by the one before.
TEST(GlobalShortcut, RegistersWhatIsWantedAndPostsOnlyForAChange) {
  SteppedShortcut s;
  // Taken by canonical text, so the request spelled "ctrl + alt+m" meets it as well.
  s.grabber.take_elsewhere("Ctrl+Alt+M");
  struct Step {
    const char* what;
    std::function<void(SteppedShortcut&)> act;
    int messages;
    // Left empty for the steps that post nothing, since no new status can appear there.
    std::optional<HotkeyStatus> status;  // the status after the step, when one was published
    std::optional<std::string> held;     // the combination held afterwards
  };
  const std::vector<Step> steps = {
      {"first request", [](auto& s) { request_hotkey_update(s.record, "Ctrl+Alt+N"); }, 1,
       HotkeyStatus{"Ctrl+Alt+N", true, false, std::nullopt}, "Ctrl+Alt+N"},
      {"the same text again", [](auto& s) { request_hotkey_update(s.record, "Ctrl+Alt+N"); }, 0, std::nullopt,
       "Ctrl+Alt+N"},
      {"a combination another program holds", [](auto& s) { request_hotkey_update(s.record, "ctrl + alt+m"); }, 1,
       HotkeyStatus{"ctrl + alt+m", false, false, kTakenM}, std::nullopt},
      {"saving it unchanged after the failure", [](auto& s) { request_hotkey_update(s.record, "ctrl + alt+m"); }, 0,
       std::nullopt, std::nullopt},
      {"pause", [](auto& s) { set_hotkey_paused(s.record, true); }, 1,
       HotkeyStatus{"ctrl + alt+m", false, true, std::nullopt}, std::nullopt},
      {"pause again", [](auto& s) { set_hotkey_paused(s.record, true); }, 1,
       HotkeyStatus{"ctrl + alt+m", false, true, std::nullopt}, std::nullopt},
      {"resume tries again", [](auto& s) { set_hotkey_paused(s.record, false); }, 1,
       HotkeyStatus{"ctrl + alt+m", false, false, kTakenM}, std::nullopt},
      {"another spelling of a free combination", [](auto& s) { request_hotkey_update(s.record, "alt + CTRL+n"); }, 1,
       HotkeyStatus{"alt + CTRL+n", true, false, std::nullopt}, "Ctrl+Alt+N"},
      {"a text the parser refuses", [](auto& s) { request_hotkey_update(s.record, "ctrl+cmd"); }, 1,
       HotkeyStatus{"ctrl+cmd", false, false, "unknown key \"cmd\""}, std::nullopt},
      {"back to a good one", [](auto& s) { request_hotkey_update(s.record, "Ctrl+Shift+F5"); }, 1,
       HotkeyStatus{"Ctrl+Shift+F5", true, false, std::nullopt}, "Ctrl+Shift+F5"},
      {"no shortcut", [](auto& s) { request_hotkey_update(s.record, ""); }, 1,
       HotkeyStatus{"", false, false, std::nullopt}, std::nullopt},
  };
  for (const Step& step : steps) {
    // Remembered before the step, to show that each handled message publishes exactly one status.
    const std::size_t published = s.statuses.size();
    step.act(s);
    EXPECT_EQ(s.handle_posted(), step.messages) << step.what;
    if (step.status) {
      ASSERT_EQ(s.statuses.size(), published + static_cast<std::size_t>(step.messages)) << step.what;
      EXPECT_EQ(s.statuses.back(), *step.status) << step.what;
      // The status handed to the callback and the one stored in the shared state must agree.
      EXPECT_EQ(hotkey_status_snapshot(*s.record.state), *step.status) << step.what;
    }
    std::optional<Hotkey> held = s.grabber.held();
    // The fake keeps its old combination when a grab fails. Nothing held after the taken one
    // therefore proves that the earlier Ctrl+Alt+N was released.
    EXPECT_EQ(held ? std::optional<std::string>(hotkey_text(*held)) : std::nullopt, step.held) << step.what;
  }
  // The paused resume and the other spelling each asked the grabber again.
  std::vector<std::string> attempts;
  for (const Hotkey& hotkey : s.grabber.attempts()) attempts.push_back(hotkey_text(hotkey));
  // Pausing, the refused text and the empty text are missing from this list: they must never reach
  // the grabber.
  EXPECT_EQ(attempts, (std::vector<std::string>{"Ctrl+Alt+N", "Ctrl+Alt+M", "Ctrl+Alt+M", "Ctrl+Alt+N", "Ctrl+Shift+F5"}));
}

// Checks the status text that pages receive, then which payloads count as a request, then a record
// without a thread.
TEST(GlobalShortcut, StatusJsonAndTheSettingsListener) {
  EXPECT_EQ(hotkey_status_json(HotkeyStatus{}), R"({"shortcut":"","active":false,"paused":false,"error":null})");
  // The quote inside the shortcut must be escaped, and the fields must keep their order because
  // the whole text is compared.
  EXPECT_EQ(hotkey_status_json(HotkeyStatus{"a\"b", true, true, "why"}),
            R"({"shortcut":"a\"b","active":true,"paused":true,"error":"why"})");

  struct Case {
    std::string payload;
    std::optional<std::string> requested;
  };
  const std::vector<Case> cases = {
      {R"({"theme":"dark","toggle_hotkey":"Ctrl+Alt+K"})", "Ctrl+Alt+K"},
      {R"({"toggle_hotkey":""})", ""},
      {R"({"toggle_hotkey":5})", std::nullopt},
      {R"({"theme":"dark"})", std::nullopt},
      {R"(["toggle_hotkey"])", std::nullopt},
      {"null", std::nullopt},
      {"{not json", std::nullopt},
  };
  for (const Case& c : cases) {
    SteppedShortcut s;
    // Must differ from the status, which starts empty. If the wish were empty too, the payload
    // with an empty shortcut would match both and post nothing.
    s.record.state->wanted.shortcut = "unchanged";
    on_settings_changed_hotkey(s.record, c.payload);
    // An empty text is a real request, to have no shortcut, so it posts one message just like a
    // filled one.
    EXPECT_EQ(s.handle_posted(), c.requested ? 1 : 0) << c.payload;
    EXPECT_EQ(s.record.state->wanted.shortcut, c.requested.value_or("unchanged")) << c.payload;
  }

  // Without a thread the wish is kept and nothing is posted.
  SteppedShortcut no_thread;
  // The queue is still there, so this shows that the id alone is enough to hold back the posts.
  no_thread.record.thread_id = 0;
  request_hotkey_update(no_thread.record, "Ctrl+Alt+N");
  set_hotkey_paused(no_thread.record, true);
  EXPECT_EQ(no_thread.handle_posted(), 0);
  EXPECT_EQ(no_thread.record.state->wanted.shortcut, "Ctrl+Alt+N");
  EXPECT_TRUE(no_thread.record.state->wanted.paused);
}

TEST(GlobalShortcut, KeysAndModifiersForX) {
  struct Case {
    const char* text;
    std::uint32_t keysym;
    int mask;
  };
  // Keysyms are written as numbers so that they do not depend on the names used in the table under
  // test. Letters are expected in lower case, also together with Shift.
  const std::vector<Case> cases = {
      {"Ctrl+Alt+N", 0x6e, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
      {"Shift+Win+7", 0x37, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4},
      {"F1", 0xffbe, 0},
      {"Shift+F24", 0xffd5, XCB_MOD_MASK_SHIFT},
      {"Ctrl+PageUp", 0xff55, XCB_MOD_MASK_CONTROL},
      {"Ctrl+PageDown", 0xff56, XCB_MOD_MASK_CONTROL},
      {"Alt+Space", 0x20, XCB_MOD_MASK_1},
      {"Alt+Delete", 0xffff, XCB_MOD_MASK_1},
      {"Alt+`", 0x60, XCB_MOD_MASK_1},
      {"Alt+\\", 0x5c, XCB_MOD_MASK_1},
      {"Alt+'", 0x27, XCB_MOD_MASK_1},
      {"Alt+;", 0x3b, XCB_MOD_MASK_1},
  };
  for (const Case& c : cases) {
    Result<Hotkey> hotkey = parse_hotkey(c.text);
    ASSERT_TRUE(hotkey) << c.text;
    // Compared as an optional, so a key without a keysym fails here instead of being read as some
    // number.
    EXPECT_EQ(keysym_for_key(hotkey->key), c.keysym) << c.text;
    EXPECT_EQ(static_cast<int>(modifier_mask(*hotkey)), c.mask) << c.text;
  }
  EXPECT_FALSE(keysym_for_key(0x07)) << "a code the shortcut grammar never gives";
}

// Counters the thread writes and the test reads; shared, as the thread may
// outlive the test's locals for a moment after it is told to quit.
struct Observed {
  std::mutex lock;
  std::vector<HotkeyStatus> statuses;
  std::atomic<int> toggles{0};

  HotkeyCallbacks callbacks(const std::shared_ptr<Observed>& self) {
    return {[self] { ++self->toggles; },
            [self](const HotkeyStatus& status) {
              std::lock_guard guard(self->lock);
              self->statuses.push_back(status);
            }};
  }
  // Returns a copy made under the lock, so the caller can look at it while the thread goes on
  // adding statuses.
  std::optional<HotkeyStatus> last() {
    std::lock_guard guard(lock);
    if (statuses.empty()) return std::nullopt;
    return statuses.back();
  }
};

// Runs the real thread through register, press, pause and resume, waiting after each request for
// the status or toggle it causes.
TEST(GlobalShortcut, TheThreadReportsItsIdTogglesOncePerPressAndFollowsRequests) {
  auto observed = std::make_shared<Observed>();
  FakeKeyGrabber* grabber = nullptr;
  Result<HotkeyRecord> started = start_hotkey_thread(std::make_shared<HotkeyState>(), observed->callbacks(observed), [&] {
    auto fake = std::make_unique<FakeKeyGrabber>();
    // A borrowed pointer: ownership moves on with the returned grabber. The test uses it only
    // after an active status, by when the grabber must have been opened, and not after quit().
    grabber = fake.get();
    return Result<std::unique_ptr<KeyGrabber>>(std::move(fake));
  });
  ASSERT_TRUE(started) << started.error().message;
  const HotkeyRecord record = *started;
  EXPECT_NE(record.thread_id, 0u);
  // The id in the record is the kernel's thread id, so it must differ from that of the test's own
  // thread.
  EXPECT_NE(record.thread_id, static_cast<std::uint32_t>(::syscall(SYS_gettid)));

  request_hotkey_update(record, "Ctrl+Alt+N");
  ASSERT_TRUE(test::wait_until([&] { return observed->last() && observed->last()->active; }));
  grabber->press();
  ASSERT_TRUE(test::wait_until([&] { return observed->toggles == 1; }));
  // Two presses in one write reach the thread as a single count of 2, which must still give two
  // toggles: 1 + 2 = 3.
  grabber->press(2);
  ASSERT_TRUE(test::wait_until([&] { return observed->toggles == 3; }));

  set_hotkey_paused(record, true);
  ASSERT_TRUE(test::wait_until([&] { return observed->last() && observed->last()->paused; }));
  // The fake counts this press even though nothing is held, and drops it when the thread takes the
  // presses.
  grabber->press();
  set_hotkey_paused(record, false);  // a barrier: the press is handled before it
  // Looks at the last status only. The one published for the pause is not active, so this cannot
  // pass before the resume has been handled.
  ASSERT_TRUE(test::wait_until([&] { return observed->last() && observed->last()->active; }));
  EXPECT_EQ(observed->toggles, 3) << "no toggle while paused";
  record.queue->quit();
}

// The opener's own message must come back unchanged, since set-up puts it into its log line.
TEST(GlobalShortcut, AThreadThatCannotStartSaysWhy) {
  Result<HotkeyRecord> started = start_hotkey_thread(std::make_shared<HotkeyState>(), {}, [] {
    return Result<std::unique_ptr<KeyGrabber>>(Error{"no X display (DISPLAY is not set)"});
  });
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "no X display (DISPLAY is not set)");
}

// The set-up step and the two commands on an application without windows.
class ShortcutSetup : public testing::Test {
 protected:
  static std::shared_ptr<ShellRecords> load_records(const TempFolder& folder) {
    // The shortcut goes through a real settings file, so the set-up step is tested with a loaded
    // value and not with a default.
    Settings settings;
    settings.toggle_hotkey = "Ctrl+Alt+N";
    write_test_file(folder / "settings.json", settings_file_text(settings));
    return std::make_shared<ShellRecords>(load_shell_records(folder.path()));
  }

  void SetUp() override {
    register_hotkey_commands(table_);
    // The island page has to listen for the toggle, so that a press ends up among the fake shell's
    // deliveries.
    fake_.app->events().page_listen("island", kIslandToggleEvent);
    fake_.app->events().listen(std::string(kHotkeyEvent), [this](const std::string& payload) {
      // Events may come from the shortcut thread while the test searches the list, hence the lock
      // on both sides.
      std::lock_guard guard(lock_);
      hotkey_events_.push_back(payload);
    });
  }
  void TearDown() override {
    // Tells the thread to end while the fixture's members still exist. There is no record before
    // set-up, and no queue when the thread could not start.
    if (auto record = fake_.app->states().get<HotkeyRecord>(); record && record->queue) record->queue->quit();
  }

  // Runs the step; what it wrote on standard error.
  std::string set_up(const OpenKeyGrabber& open) {
    testing::internal::CaptureStderr();
    // The step must succeed in both tests, even when the grabber cannot be opened; that case shows
    // only in the captured text.
    EXPECT_TRUE(setup_global_shortcut(fake_.app, *records_, open).ok());
    return testing::internal::GetCapturedStderr();
  }
  std::string command(const std::string& name, nlohmann::ordered_json args = nlohmann::ordered_json::object()) {
    CommandResult reply = test::call_sync(fake_.app, table_, name, std::move(args), "settings");
    // Puts answers and refusals into one string, so that a test can compare either directly.
    return reply ? reply->json : "error: " + reply.error().sentence;
  }
  bool hotkey_event_seen(const std::string& payload) {
    return test::wait_until([&] {
      std::lock_guard guard(lock_);
      // Searches all events so far and not just the last, so a test has to wait for payloads that
      // have not occurred before.
      return std::find(hotkey_events_.begin(), hotkey_events_.end(), payload) != hotkey_events_.end();
    });
  }

  TempFolder folder_;
  // Its initializer uses folder_, so it must stay declared after it.
  std::shared_ptr<ShellRecords> records_ = load_records(folder_);
  CommandTable table_;
  test::FakeApp fake_;
  std::mutex lock_;
  std::vector<std::string> hotkey_events_;
};

// Follows one shortcut through the whole application: saved file, registration, press, a new
// setting, pause, and a refused argument.
TEST_F(ShortcutSetup, RegistersTheSavedShortcutFollowsSavesAndAnswersTheCommands) {
  FakeKeyGrabber* grabber = nullptr;
  EXPECT_EQ(set_up([&] {
              auto fake = std::make_unique<FakeKeyGrabber>();
              grabber = fake.get();
              return Result<std::unique_ptr<KeyGrabber>>(std::move(fake));
            }),
            "");
  const std::string active_n = R"({"shortcut":"Ctrl+Alt+N","active":true,"paused":false,"error":null})";
  ASSERT_TRUE(hotkey_event_seen(active_n));
  EXPECT_EQ(command("hotkey_status"), active_n);

  grabber->press();
  // The press is noticed on another thread, so the delivery comes some time later and has to be
  // waited for.
  ASSERT_TRUE(fake_.shell->run_until([&] { return !fake_.shell->deliveries.empty(); }));
  EXPECT_EQ(fake_.shell->deliveries.front(), (test::Delivery{"island", std::string(kIslandToggleEvent), "null"}));

  Settings saved = snapshot_settings(records_->settings);
  // Only this copy changes. The records still say Ctrl+Alt+N, so the listener has to take the new
  // text from the event.
  saved.toggle_hotkey = "Ctrl+Alt+K";
  emit_settings_changed(*fake_.app, saved);
  ASSERT_TRUE(hotkey_event_seen(R"({"shortcut":"Ctrl+Alt+K","active":true,"paused":false,"error":null})"));

  EXPECT_EQ(command("hotkey_pause", {{"paused", true}}), "null");
  ASSERT_TRUE(hotkey_event_seen(R"({"shortcut":"Ctrl+Alt+K","active":false,"paused":true,"error":null})"));
  // rfind from position 0 is a test for the beginning only; the rest of the sentence is left open.
  EXPECT_EQ(command("hotkey_pause", {{"paused", "yes"}}).rfind("error: invalid argument \"paused\"", 0), 0u);
}

// Covers both ways of having no thread: no record at all before set-up, and a record whose thread
// failed to start.
TEST_F(ShortcutSetup, WithoutItsThreadTheCommandsStillAnswer) {
  EXPECT_EQ(command("hotkey_status"), R"({"shortcut":"","active":false,"paused":false,"error":null})")
      << "before set-up";
  EXPECT_EQ(command("hotkey_pause", {{"paused", true}}), "null");

  EXPECT_EQ(set_up([] { return Result<std::unique_ptr<KeyGrabber>>(Error{"no X display (DISPLAY is not set)"}); }),
            "[pivra] could not start the hotkey thread: no X display (DISPLAY is not set)\n");
  std::shared_ptr<HotkeyRecord> record = fake_.app->states().get<HotkeyRecord>();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->thread_id, 0u);
  EXPECT_EQ(record->state->wanted.shortcut, "Ctrl+Alt+N") << "the wish is kept";
  EXPECT_EQ(command("hotkey_pause", {{"paused", true}}), "null");
  // The pause is remembered as a wish, but only the thread writes the status, so the answer is
  // still the initial one.
  EXPECT_EQ(command("hotkey_status"), R"({"shortcut":"","active":false,"paused":false,"error":null})");
}

} // namespace
} // namespace pivra
