/*
 * Checks how the microphone card follows the programs that are recording. The MicrophoneCard tests
 * drive the keeper by hand with made-up times, so nothing changes between calls and the card in
 * the store shows what the last call did. The last test runs the real loop on a second thread, so
 * there the fake sound system is touched under its mutex and results are waited for. In both cases
 * the card is read back from an ActivityStore under kMicrophoneId.
 */
#include "app/providers/microphone/microphone_provider.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/providers/sound/fake_sound_devices.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// The keeper is built from store and sound, so it must stay declared after them: members are
// constructed in this order and destroyed in reverse.
struct Keeper {
  ActivityStore store;
  test::FakeSoundDevices sound;
  MicrophoneCardKeeper keeper{store, sound};

  // Replaces the whole list of recording programs. The card doesn't follow until the next scan.
  void record(std::vector<CaptureUser> users) { sound.recording = std::move(users); }
  std::optional<Activity> card() { return store.get(kMicrophoneId); }
};

TEST(MicrophoneCard, NamesTheRecordingProgramsAndTheMuteState) {
  Keeper k;
  k.record({{7, "parec"}});  // already recording when watching began: no start time
  k.keeper.scan(true, 1000, false);
  ASSERT_TRUE(k.card());
  EXPECT_EQ(k.card()->title, "Microphone on");
  EXPECT_EQ(k.card()->subtitle, "parec");
  EXPECT_EQ(k.card()->icon, "builtin:mic");
  EXPECT_EQ(k.card()->state, ActivityState::error);
  EXPECT_EQ(k.card()->priority, ActivityPriority::normal);
  EXPECT_EQ(k.card()->template_, ActivityTemplate::status);
  EXPECT_EQ(k.card()->started_at, std::nullopt);
  EXPECT_EQ(k.card()->actions, (std::vector<Action>{make_action("toggle_mute", "Mute", false)}));

  // Four users make three names, since ms-teams and Teams.exe both show as Teams. Two names are
  // spelled out and the third is counted as +1.
  k.record({{7, "parec"}, {8, "ms-teams"}, {9, "Teams.exe"}, {10, "zoom"}});
  k.sound.capture->muted = true;
  k.keeper.scan(true, 2000, false);
  EXPECT_EQ(k.card()->title, "Microphone muted");
  EXPECT_EQ(k.card()->subtitle, "Teams, Zoom +1");
  EXPECT_EQ(k.card()->icon, "builtin:mic-off");
  EXPECT_EQ(k.card()->state, ActivityState::warning);
  // parec has no known start, so the time comes from the programs first seen by this scan.
  EXPECT_EQ(k.card()->started_at, 2000u);
  EXPECT_EQ(k.card()->actions[0].label, "Unmute");

  // No capture device: the state is unknown and shows as on.
  k.sound.capture.reset();
  k.keeper.scan(true, 3000, false);
  EXPECT_EQ(k.card()->title, "Microphone on");

  k.record({});
  k.keeper.scan(true, 4000, false);
  EXPECT_FALSE(k.card());
  EXPECT_FALSE(k.keeper.card_shown());
}

TEST(MicrophoneCard, ADismissedCardComesBackAndOffRemovesIt) {
  Keeper k;
  k.record({{7, "parec"}});
  k.keeper.scan(true, 1000, false);
  // Only the card is removed here; parec is still recording, so check_store must put the card back
  // without another scan.
  k.store.remove(kMicrophoneId, RemovalReason::dismissed);
  k.keeper.check_store();
  ASSERT_TRUE(k.card());
  EXPECT_EQ(k.card()->subtitle, "parec");

  k.keeper.scan(false, 2000, false);
  EXPECT_FALSE(k.card());
  // With the switch off, the same check must not bring the card back.
  k.keeper.check_store();
  EXPECT_FALSE(k.card());
  // On again, users already there have no start time.
  k.keeper.scan(true, 3000, false);
  EXPECT_EQ(k.card()->started_at, std::nullopt);
}

TEST(MicrophoneCard, MuteFlipsTheCaptureDeviceAndAFailureIsLogged) {
  Keeper k;
  ActionInvoked toggle{"pivra.microphone", "toggle_mute", "pivra.microphone", std::nullopt};
  // The result tells whether the press was meant for this card, so an unknown action gives false.
  EXPECT_FALSE(k.keeper.press(ActionInvoked{"pivra.microphone", "other", "pivra.microphone", std::nullopt}));
  EXPECT_TRUE(k.keeper.press(toggle));
  EXPECT_TRUE(k.sound.capture->muted);
  EXPECT_TRUE(k.keeper.press(toggle));
  EXPECT_FALSE(k.sound.capture->muted);

  k.sound.capture.reset();
  testing::internal::CaptureStderr();
  // Still true when the toggle fails: the press was the card's own, and the failure goes to
  // stderr.
  EXPECT_TRUE(k.keeper.press(toggle));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] could not toggle microphone: No recording device\n");
}

// The loop on its own thread: the sound system's changes, a press, the switch.
TEST(MicrophoneProvider, FollowsRecordingPressesAndTheSwitch) {
  TempFolder folder;
  test::FakeApp fake;
  SettingsStore settings(folder / "settings.json", Settings{});
  auto store = std::make_shared<ActivityStore>();
  ProviderContext context{fake.app, settings, store, std::make_shared<SharedSystemStatus>()};
  test::FakeSoundDevices sound;
  // Lets the test wait for the loop's end with a time limit, which join() doesn't offer.
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  std::thread provider([&] {
    ProviderWait waits(context);
    run_microphone_loop(context, sound, waits);
    ended.set_value();
  });
  // No card reads as an empty title, which is how the switch-off check below sees the removal.
  auto title = [&]() -> std::string {
    std::optional<Activity> card = store->get(kMicrophoneId);
    return card ? card->title : "";
  };
  auto record = [&](std::vector<CaptureUser> users) {
    {
      // The inner block releases the mutex before changed() is called, so it isn't held during the
      // notification.
      std::lock_guard lock(sound.mutex);
      sound.recording = std::move(users);
    }
    sound.changed(kRecordingChanged);
  };

  // Recording must begin after the loop listens: a program that was already there has no start
  // time, and the started_at check below would fail.
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(sound.mutex);
    return !sound.listeners.empty();
  }));
  record({{3, "arecord"}});
  EXPECT_TRUE(test::wait_until([&] { return title() == "Microphone on"; }));
  EXPECT_GT(store->get(kMicrophoneId)->started_at.value_or(0), 0u);  // began while watched
  store->announce(ActionInvoked{"pivra.microphone", "toggle_mute", "pivra.microphone", std::nullopt});
  EXPECT_TRUE(test::wait_until([&] { return title() == "Microphone muted"; }));
  // No recording change follows the dismissal, so the loop has to restore the card from the
  // store's news alone.
  store->remove(kMicrophoneId, RemovalReason::dismissed);
  EXPECT_TRUE(test::wait_until([&] { return title() == "Microphone muted"; }));

  Settings off = snapshot_settings(settings);
  off.features.microphone = false;
  // The setting is stored before the change is announced, so whoever reads it on the announcement
  // finds the switch off.
  ASSERT_TRUE(write_settings(settings, off).ok());
  emit_settings_changed(*fake.app, off);
  EXPECT_TRUE(test::wait_until([&] { return title().empty(); }));

  // Closing the broadcast is the signal that ends the loop; by then its listener must be gone too.
  store->close_broadcast();
  EXPECT_EQ(end.wait_for(60s), std::future_status::ready);
  provider.join();
  std::lock_guard lock(sound.mutex);
  EXPECT_TRUE(sound.listeners.empty());
}

} // namespace
} // namespace pivra
