// The memo tool over a microphone in memory: the status the pages receive,
// the card in each form, the shelf and the thinned-out folder, the card's
// buttons, a toggle while the previous memo is still closing, and the stop
// at exit.

#include "app/memos/memo_state.h"

#include <condition_variable>

#include <gtest/gtest.h>

#include "app/memos/fake_memo_capture.h"
#include "app/memos/memo_cards.h"
#include "app/memos/memo_commands.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// Added to the fake microphone's time to make the wall clock, so a recording begun at fake time 0
// starts at exactly this value and tests can compare `started_at` for equality.
constexpr std::uint64_t kStartWall = 1'800'000'000'000;

// Everything a MemoState needs, wired to a fake microphone whose time also drives both clocks, so
// a recording of minutes takes no real minutes. The hooks hold `this`, so a tool has to stay where
// it was built. `memos` is declared last and therefore released first, before the microphone, lock
// and lists its hooks reach into.
struct MemoTool {
  TempFolder folder;
  test::FakeMicrophone mic;
  std::shared_ptr<ActivityStore> activities = std::make_shared<ActivityStore>();
  std::shared_ptr<ShelfStore> shelf = std::make_shared<ShelfStore>();
  std::mutex lock;
  std::vector<std::pair<std::uint64_t, MemoStatus>> events;  // fake time, status
  std::vector<std::string> shown;                            // reveal_file and open_folder calls
  std::shared_ptr<MemoState> memos;

  explicit MemoTool(std::function<void(Settings&)> adjust = {}) {
    Settings settings;
    if (adjust) adjust(settings);
    MemoHooks hooks;
    // Runs on the recorder's thread while a test may read `events`, hence the lock. Each status is
    // stored with the fake time of its arrival, which lets a test measure the gaps between them.
    hooks.emit = [this](const MemoStatus& status) {
      std::lock_guard held(lock);
      events.emplace_back(mic.now(), status);
    };
    hooks.open_capture = [this] { return std::make_unique<test::FakeMemoCapture>(mic); };
    hooks.reveal_file = [this](const std::filesystem::path& path) -> Status {
      shown.push_back("file " + path.filename().string());
      return {};
    };
    // The call is noted before the error goes back, so a test can see that the folder was asked
    // for even though opening it fails.
    hooks.open_folder = [this](const std::filesystem::path& path) -> Status {
      shown.push_back("folder " + path.filename().string());
      return Error{"no file manager"};
    };
    hooks.wall_ms = [this] { return kStartWall + mic.now(); };
    hooks.steady_ms = [this] { return mic.now(); };
    memos = std::make_shared<MemoState>(SettingsStore(folder / "settings.json", settings), activities, shelf,
                                        folder / "memos", std::move(hooks));
  }

  // Records for `stop_after_ms` of fake time and waits until the memo is
  // finished.
  MemoStatus record(std::uint64_t stop_after_ms) {
    // The stop time counts from the microphone's present time, because fake time runs on from one
    // recording to the next: 400 ms asked for at 1020 means a stop at 1420. A hook the test
    // installed earlier is kept and runs first. It is called unchecked, so `on_cycle` must hold a
    // function. All this is set before the toggle, as the recorder's thread calls it.
    mic.on_cycle = [this, stop_at_ms = mic.now() + stop_after_ms, before = mic.on_cycle](std::uint64_t now) {
      before(now);
      if (now >= stop_at_ms) memos->stop();
    };
    memos->toggle();
    memos->wait_for_recorder();
    std::lock_guard held(lock);
    // The first status since the tool was built, not since this call: for a tool's first recording
    // that is the announced start. A default status means nothing was announced.
    return events.empty() ? MemoStatus{} : events.front().second;
  }

  std::optional<Activity> card() const { return activities->get(kMemoCardId); }
  std::vector<std::string> memo_files() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a memos folder that doesn't exist gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "memos", error)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Follows one memo from start to shelf. The 61500 ms recorded appear in the title as 1:01, since
// the half second is dropped and not rounded up.
TEST(MemoTool, ASavedMemoGoesOnTheShelfWithItsCardAndTheStatusReturnsToIdle) {
  MemoTool tool;
  const MemoStatus started = tool.record(61500);
  // Fake time is still 0 at the start, so `started_at` is `kStartWall` itself. The limit without
  // any adjusted setting is ten minutes, 600000 ms.
  EXPECT_EQ(started, (MemoStatus{true, kStartWall, 0, 600000}));
  EXPECT_EQ(tool.memos->status(), MemoStatus{});

  const std::optional<Activity> card = tool.card();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->source, "pivra.memo");
  EXPECT_EQ(card->title, "Memo saved \xC2\xB7 1:01");
  EXPECT_EQ(card->subtitle, "On the shelf");
  EXPECT_EQ(card->icon, "builtin:mic");
  EXPECT_EQ(card->state, ActivityState::success);
  ASSERT_EQ(card->actions.size(), 1u);
  EXPECT_EQ(card->actions[0], make_action("reveal", "Show in folder", true));
  // A saved card expires, while the card of a running recording must not, as the next test checks.
  EXPECT_TRUE(card->expires_at);

  ASSERT_EQ(tool.memo_files().size(), 1u);
  const std::filesystem::path saved = tool.folder / "memos" / tool.memo_files()[0];
  EXPECT_EQ(tool.memos->last_memo(), saved);
  ASSERT_EQ(tool.shelf->entries().size(), 1u);
  EXPECT_EQ(tool.shelf->entries()[0].path, saved.string());

  // The pages heard the start, the levels at most every 90 ms, and the end.
  std::lock_guard held(tool.lock);
  // At least the start, one level and the end, so that front, back and the loop below have
  // something to look at.
  ASSERT_GE(tool.events.size(), 3u);
  EXPECT_EQ(tool.events.front().second, started);
  EXPECT_EQ(tool.events.back().second, MemoStatus{});
  // Begins at 2 because the gap between the start and the first level is not held to the 90 ms,
  // and leaves out the last event, the idle status, which is sent whenever the recording ends.
  for (std::size_t i = 2; i + 1 < tool.events.size(); ++i) {
    EXPECT_GE(tool.events[i].first - tool.events[i - 1].first, 90u) << i;
    EXPECT_TRUE(tool.events[i].second.recording);
  }
  // With 20 ms cycles the first one at or past 90 ms comes at 100 ms, so levels arrive about every
  // 100 ms: 61500 / 100 = 615 events, give or take 20.
  EXPECT_NEAR(tool.events.size(), 61500 / 100, 20);
}

// The minutes are held between 1 and 10: a setting of 0 gives 60000 ms and 25 gives 600000 ms.
// Each case also switches the shelf, which changes the saved card's subtitle and whether an entry
// is added.
TEST(MemoTool, TheLimitComesFromTheSettingsAndEndsTheRecording) {
  struct Case {
    std::uint32_t max_minutes;
    bool shelf;
    std::uint64_t max_ms;
    const char* recording_subtitle;
    const char* saved_subtitle;
  };
  const Case cases[] = {
      {0, false, 60000, "Tap Memo or Stop to save \xC2\xB7 up to 1 min",
       "In Pivra's memos folder \xC2\xB7 stopped at the time limit"},
      {25, true, 600000, "Tap Memo or Stop to save \xC2\xB7 up to 10 min",
       "On the shelf \xC2\xB7 stopped at the time limit"},
  };
  for (const Case& c : cases) {
    MemoTool tool([&](Settings& s) {
      s.memo.max_minutes = c.max_minutes;
      s.features.shelf = c.shelf;
    });
    std::optional<Activity> recording_card;
    // The recording card has to be copied while the recording runs, because the saved card takes
    // its place under the same id. `record` wraps this hook, so both run in each cycle.
    tool.mic.on_cycle = [&](std::uint64_t now) {
      if (now == 20) recording_card = tool.card();
    };
    // The stop is set for an hour, far beyond either limit, so only the limit can end the
    // recording.
    EXPECT_EQ(tool.record(3'600'000).max_ms, c.max_ms);
    ASSERT_TRUE(recording_card);
    EXPECT_EQ(recording_card->title, "Recording a memo");
    EXPECT_EQ(recording_card->subtitle, c.recording_subtitle);
    // A running recording carries the error state though nothing is wrong; a real failure shows as
    // a warning.
    EXPECT_EQ(recording_card->state, ActivityState::error);
    EXPECT_EQ(recording_card->started_at, kStartWall);
    EXPECT_EQ(recording_card->actions, (std::vector<Action>{make_action("stop", "Stop", false)}));
    EXPECT_FALSE(recording_card->expires_at);
    EXPECT_EQ(tool.card()->subtitle, c.saved_subtitle);
    EXPECT_EQ(tool.shelf->entries().size(), c.shelf ? 1u : 0u);
  }
}

// Recordings that end without a saved card. A stop at 200 ms is under `kShortestMemoMs` (300) and
// leaves neither file nor card, while unplugging at 500 ms keeps the file but shows the failure.
TEST(MemoTool, ShortMemosAndFailures) {
  struct Case {
    const char* name;
    std::function<void(test::FakeMicrophone&)> arrange;
    std::uint64_t stop_at_ms;
    std::optional<std::string> failed_subtitle;  // none: no card at all
    std::size_t files;
  };
  // The long message shows that the subtitle is cut by characters, not bytes: 140 + 2 + 20 = 162
  // characters become 140 + 2 + 8 = 150. The two accented letters take two bytes each, so the
  // result is 152 bytes long.
  const Case cases[] = {
      {"stopped at 0.2 s", [](test::FakeMicrophone&) {}, 200, std::nullopt, 0},
      {"unplugged at 0.5 s", [](test::FakeMicrophone& m) { m.fail_at_ms = 500; }, 10000,
       "The microphone was unplugged.", 1},
      {"header only", [](test::FakeMicrophone& m) { m.start_error = "Microphone access is off."; }, 10000,
       "Microphone access is off.", 0},
      {"unsupported", [](test::FakeMicrophone& m) { m.format = std::optional<CaptureFormat>(); }, 10000,
       "The microphone uses a sample format Pivra can't read.", 0},
      {"empty message", [](test::FakeMicrophone& m) { m.format = Error{""}; }, 10000, "Something went wrong", 0},
      {"long message", [](test::FakeMicrophone& m) { m.format = Error{std::string(140, 'a') + "\xC3\xA9\xC3\xA9" + std::string(20, 'b')}; },
       10000, std::string(140, 'a') + "\xC3\xA9\xC3\xA9" + std::string(8, 'b'), 0},
  };
  for (const Case& c : cases) {
    MemoTool tool;
    c.arrange(tool.mic);
    tool.record(c.stop_at_ms);
    EXPECT_EQ(tool.memos->status(), MemoStatus{}) << c.name;
    EXPECT_EQ(tool.memo_files().size(), c.files) << c.name;
    // Holds for the unplugged case too: its file stays in the folder, but it is neither shelved
    // nor remembered as the last memo.
    EXPECT_TRUE(tool.shelf->entries().empty()) << c.name;
    EXPECT_FALSE(tool.memos->last_memo()) << c.name;
    const std::optional<Activity> card = tool.card();
    ASSERT_EQ(card.has_value(), c.failed_subtitle.has_value()) << c.name;
    if (!card) continue;
    EXPECT_EQ(card->title, "Couldn't record a memo") << c.name;
    EXPECT_EQ(card->subtitle, c.failed_subtitle) << c.name;
    EXPECT_EQ(card->icon, "builtin:mic-off") << c.name;
    EXPECT_EQ(card->state, ActivityState::warning) << c.name;
    EXPECT_TRUE(card->actions.empty()) << c.name;
  }
}

// With `keep` at 3, the new memo and old ones 4 and 3 stay, and 1 and 2 go. The text file is
// neither counted nor removed.
TEST(MemoTool, SavingThinsTheFolderToTheNewestKeptMemos) {
  MemoTool tool([](Settings& s) { s.memo.keep = 3; });
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 1; i <= 4; ++i) {
    const std::filesystem::path path = tool.folder / "memos" / fmt::format("Memo old {}.wav", i);
    write_test_file(path, "RIFF");
    // Sets the ages apart by a minute, number 1 being the oldest; files written in quick
    // succession could otherwise share a time and leave the order open.
    std::filesystem::last_write_time(path, old + std::chrono::minutes(i));
  }
  write_test_file(tool.folder / "memos" / "notes.txt", "kept");
  tool.record(1000);
  ASSERT_TRUE(tool.memos->last_memo());
  // In sorted order, as `memo_files` returns it, so the new memo's name has to sort before "Memo
  // old".
  EXPECT_EQ(tool.memo_files(), (std::vector<std::string>{tool.memos->last_memo()->filename().string(),
                                                         "Memo old 3.wav", "Memo old 4.wav", "notes.txt"}));
}

TEST(MemoTool, TheCardsButtonsStopAndShow) {
  MemoTool tool;
  ASSERT_TRUE(start_memo_actions(tool.memos, *tool.activities).ok());
  // The Stop button, pressed after half a second of recording; time stands
  // still until the press has been taken.
  tool.mic.on_cycle = [&](std::uint64_t now) {
    // An exact match works because the cycles land on 500, and it keeps the press to a single one.
    if (now != 500) return;
    tool.activities->announce(ActionInvoked{"pivra.memo", "stop", "pivra.memo", std::nullopt});
    EXPECT_TRUE(test::wait_until([&] { return tool.memos->stopping(); }));
  };
  tool.memos->toggle();
  tool.memos->wait_for_recorder();
  ASSERT_TRUE(tool.card());
  EXPECT_EQ(tool.card()->title, "Memo saved \xC2\xB7 0:00");
  // No further cycle ran after the press: the stop took effect in the cycle that saw it. Those 500
  // ms are enough for a saved memo, titled 0:00.
  EXPECT_EQ(tool.mic.now(), 500u);

  // The same action from another source must be passed over; if it were taken, it would add an
  // extra entry to `shown`.
  tool.activities->announce(ActionInvoked{"other", "reveal", "other", std::nullopt});
  tool.activities->announce(ActionInvoked{"pivra.memo", "reveal", "pivra.memo", std::nullopt});
  ASSERT_TRUE(test::wait_until([&] { return tool.shown.size() == 1; }));
  EXPECT_EQ(tool.shown[0], "file " + tool.memos->last_memo()->filename().string());
  // The file deleted meanwhile: the folder opens instead.
  std::filesystem::remove(*tool.memos->last_memo());
  tool.activities->announce(ActionInvoked{"pivra.memo", "reveal", "pivra.memo", std::nullopt});
  ASSERT_TRUE(test::wait_until([&] { return tool.shown.size() == 2; }));
  EXPECT_EQ(tool.shown[1], "folder memos");
  tool.activities->close_broadcast();
}

TEST(MemoTool, AToggleWhileTheLastMemoIsClosingStartsNothing) {
  // The recorder stops in its finish, right after announcing idle.
  std::mutex gate_lock;
  std::condition_variable gate;
  bool idle_seen = false, released = false;
  // Declared after the gate's lock and condition, so it is destroyed before them; its recorder's
  // hook uses both.
  MemoTool gated;
  {
    MemoHooks hooks;
    hooks.emit = [&](const MemoStatus& status) {
      if (status.recording) return;
      std::unique_lock held(gate_lock);
      idle_seen = true;
      gate.notify_all();
      // Waiting gives up `gate_lock`, which lets the test read `idle_seen` and set `released`
      // while the recorder is held here.
      gate.wait(held, [&] { return released; });
    };
    hooks.open_capture = [&] { return std::make_unique<test::FakeMemoCapture>(gated.mic); };
    hooks.steady_ms = [&] { return gated.mic.now(); };
    gated.memos = std::make_shared<MemoState>(SettingsStore(gated.folder / "settings.json", Settings{}),
                                              gated.activities, gated.shelf, gated.folder / "memos", hooks);
  }
  gated.mic.on_cycle = [&](std::uint64_t now) {
    if (now >= 1000) gated.memos->stop();
  };
  gated.memos->toggle();
  {
    std::unique_lock held(gate_lock);
    ASSERT_TRUE(gate.wait_for(held, std::chrono::seconds(60), [&] { return idle_seen; }));
  }
  const std::uint64_t cycles_before = gated.mic.now();
  // The status already reads idle, yet the previous recorder hasn't finished, so the toggle must
  // neither start a second one nor report a recording.
  EXPECT_EQ(gated.memos->toggle(), MemoStatus{});
  {
    std::lock_guard held(gate_lock);
    released = true;
  }
  gate.notify_all();
  gated.memos->wait_for_recorder();
  // Despite its name, `cycles_before` is a fake time. Unchanged time means that no new recording
  // ran a cycle.
  EXPECT_EQ(gated.mic.now(), cycles_before);
  EXPECT_EQ(gated.memo_files().size(), 1u);
}

TEST(MemoTool, StoppingAtExitCompletesTheMemo) {
  MemoTool tool;
  std::atomic<bool> recording_for_a_second{false};
  tool.mic.on_cycle = [&](std::uint64_t now) {
    if (now == 1000) recording_for_a_second = true;
  };
  tool.mic.audio = [](std::uint64_t) { return test::frames_of({SampleFormat::f32, 2, 48000}, 0.5); };
  tool.memos->toggle();
  ASSERT_TRUE(test::wait_until([&] { return recording_for_a_second.load(); }));
  // Returns only when the memo is complete, so its file can be read straight away.
  tool.memos->stop_recorder();
  ASSERT_EQ(tool.memo_files().size(), 1u);
  const std::string bytes = read_test_file(tool.folder / "memos" / tool.memo_files()[0]);
  std::uint32_t data = 0;
  // In a WAV file with a 44-byte header, the length of the sound data is the 32-bit number at
  // offset 40. It must match the bytes that follow, which shows the header was completed at the
  // stop.
  std::memcpy(&data, bytes.data() + 40, 4);
  EXPECT_EQ(bytes.size(), 44u + data);
  EXPECT_GE(data, 96000u);
  EXPECT_EQ(tool.memos->status(), MemoStatus{});
  // A stop pressed while idle does not cut short the next recording.
  tool.memos->stop();
  // If the earlier stop still counted, this recording would end under 300 ms and leave no second
  // file.
  tool.record(400);
  EXPECT_EQ(tool.memo_files().size(), 2u);
  // Once stopped for the exit, no recording starts.
  tool.memos->stop_for_exit();
  EXPECT_EQ(tool.memos->toggle(), MemoStatus{});
  tool.memos->wait_for_recorder();
  EXPECT_EQ(tool.memo_files().size(), 2u);
}

} // namespace
} // namespace pivra
