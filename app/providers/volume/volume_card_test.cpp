/*
 * Checks the volume feature at three depths: the card built for a level, the tracker's choice of
 * the readings that show a card, and whole provider passes on a fake device with a settings store.
 * The first two run through tables of cases. The last one changes the device level and the feature
 * switch between passes and looks for the card in the activity store.
 */
#include "app/providers/volume/volume_card.h"

#include <gtest/gtest.h>

#include "app/providers/sound/fake_sound_devices.h"
#include "app/providers/volume/volume_provider.h"
#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

TEST(VolumeCard, PercentIconAndProgress) {
  const struct {
    float level;
    bool muted;
    std::string_view title;
    std::string_view percent;
    std::string_view icon;
    // Compared exactly, so the cases use widened float literals: the card's progress is the float
    // level widened to double, and 0.34f widened is not the double 0.34.
    double progress;
  } cases[] = {
      {0.125f, false, "Volume", "13%", "builtin:volume", 0.125},  // half away from zero
      {0.001f, false, "Volume", "0%", "builtin:volume-x", 0.001f},
      {0.0011f, false, "Volume", "0%", "builtin:volume", 0.0011f},
      {0.34f, false, "Volume", "34%", "builtin:volume-1", 0.34f},
      {0.3399f, false, "Volume", "34%", "builtin:volume", 0.3399f},
      {0.67f, false, "Volume", "67%", "builtin:volume-2", 0.67f},
      {0.6699f, false, "Volume", "67%", "builtin:volume-1", 0.6699f},
      {1.5f, false, "Volume", "150%", "builtin:volume-2", 1.0},  // over-amplified
      {0.8f, true, "Muted", "80%", "builtin:volume-x", 0.0},
  };
  for (const auto& c : cases) {
    ActivityInput card = volume_card(c.level, c.muted);
    EXPECT_EQ(card.title, c.title) << c.level;
    EXPECT_EQ(card.subtitle, c.percent) << c.level;
    EXPECT_EQ(card.icon, c.icon) << c.level;
    EXPECT_EQ(card.progress, c.progress) << c.level;
    EXPECT_EQ(card.id, "pivra.volume");
    EXPECT_EQ(card.source, "pivra.volume");
    EXPECT_EQ(card.template_, ActivityTemplate::level);
    EXPECT_EQ(card.priority, ActivityPriority::high);
    EXPECT_EQ(card.state, std::nullopt);
    EXPECT_EQ(card.ttl, 1.8);
  }
}

TEST(VolumeTracker, ShowsChangesNotDriftNorNewReferences) {
  using Reading = std::optional<EndpointVolume>;
  // Builds a reading that is unmuted and on "speakers" unless told otherwise, so a case spells out
  // only what differs.
  auto at = [](float level, bool muted = false, std::string device = "speakers") {
    return Reading(EndpointVolume{std::move(device), level, muted});
  };
  const struct {
    std::string_view what;
    std::vector<Reading> readings;
    std::vector<std::string> shown;  // the subtitle of each card, in order ("M" before it when muted)
  } cases[] = {
      {"the first reading is only the reference", {at(0.5f)}, {}},
      {"0.504 is drift, then 0.51 a change from it", {at(0.5f), at(0.504f), at(0.51f)}, {"51%"}},
      {"slow drift never shows", {at(0.5f), at(0.504f), at(0.508f), at(0.512f)}, {}},
      {"a step down", {at(0.5f), at(0.4f)}, {"40%"}},
      {"muting at the same level", {at(0.5f), at(0.5f, true), at(0.5f, false)}, {"M50%", "50%"}},
      {"another default device is a new reference", {at(0.5f), at(0.9f, false, "headset"), at(0.8f, false, "headset")},
       {"80%"}},
      {"a failed read forgets the reference", {at(0.5f), std::nullopt, at(0.9f), at(0.8f)}, {"80%"}},
  };
  for (const auto& c : cases) {
    // Each case needs its own tracker; otherwise its first reading would be compared with the last
    // one of the case before.
    VolumeTracker tracker;
    std::vector<std::string> shown;
    for (const Reading& reading : c.readings) {
      if (std::optional<ActivityInput> card = tracker.pass(reading)) {
        // A muted card keeps the percentage of its level, so the prefix is what tells "M50%" for
        // muting from "50%" for unmuting.
        shown.push_back((card->title == "Muted" ? "M" : "") + card->subtitle.value_or(""));
      }
    }
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

TEST(VolumeProvider, OffShowsNothingAndOnStartsFromAFreshReference) {
  TempFolder folder;
  SettingsStore settings(folder / "settings.json", Settings{});
  auto store = std::make_shared<ActivityStore>();
  ProviderContext context{{}, settings, store, std::make_shared<SharedSystemStatus>()};
  test::FakeSoundDevices sound;
  VolumeTracker tracker;
  auto set_level = [&](float level) { sound.playback->level = level; };
  auto switch_volume = [&](bool on) {
    Settings changed = snapshot_settings(settings);
    changed.features.volume = on;
    ASSERT_TRUE(write_settings(settings, changed).ok());
  };

  // This pass only takes the reference; the card comes from the next one, after the level has
  // moved.
  run_volume_pass(context, sound, tracker);
  set_level(0.7f);
  run_volume_pass(context, sound, tracker);
  ASSERT_TRUE(store->get("pivra.volume"));
  EXPECT_EQ(store->get("pivra.volume")->subtitle, "70%");
  // Removed so that a card found further down can only have been made after the switch.
  store->remove("pivra.volume", RemovalReason::expired);

  switch_volume(false);
  // The level moves while the feature is off. The pass forgets the reference, so the way from 0.7
  // to 0.2 shows no card once the feature is on again.
  set_level(0.2f);
  run_volume_pass(context, sound, tracker);
  switch_volume(true);
  run_volume_pass(context, sound, tracker);  // the first reading after the switch
  EXPECT_FALSE(store->get("pivra.volume"));
  set_level(0.3f);
  run_volume_pass(context, sound, tracker);
  EXPECT_EQ(store->get("pivra.volume")->subtitle, "30%");
}

} // namespace
} // namespace pivra
