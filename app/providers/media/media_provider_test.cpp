/*
 * Checks the keeper's rules against a fake session, then runs the loop on a thread of its own. The
 * keeper tests pass in the time of each read, so minutes of pause take no real time, and they
 * judge by what the store announced as well as by the card it holds. The loop test runs on real
 * time and so polls the store until the expected state shows.
 */
#include "app/providers/media/media_provider.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/providers/media/fake_media_sessions.h"
#include "app/providers/media/media_card.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Only the position and the playing state vary here, so a case that differs in anything else has
// to change it explicitly. The positions used stay well inside the 600000 ms duration.
MediaSessionInfo track(std::int64_t position_ms, bool playing = true) {
  MediaSessionInfo info;
  info.title = "Song";
  info.artist = "Someone";
  info.album = "Album";
  info.app = "mpv";
  info.playing = playing;
  info.position_ms = position_ms;
  info.duration_ms = 600000;
  return info;
}

// A keeper over a fake session, and what the store announced about the card.
struct Keeper {
  ActivityStore store;
  test::FakeMediaSessions sessions;
  // Holds references to the two members above, which therefore have to be declared before it.
  MediaCardKeeper keeper{store, sessions};
  // Subscribed before any read, so the very first write is among the announcements.
  BroadcastReceiver<ServerEvent> events = store.subscribe();

  // The read at `now` with the session as given.
  void read(std::optional<MediaSessionInfo> info, std::uint64_t now) {
    sessions.current = std::move(info);
    keeper.read(now);
  }
  // "updated" or "removed" for each announcement since the last call.
  std::vector<std::string> announced() {
    std::vector<std::string> seen;
    for (;;) {
      Received<ServerEvent> got = events.try_recv();
      auto* event = std::get_if<ServerEvent>(&got);
      // Whatever is not an event, such as an empty queue, ends the collection.
      if (!event) return seen;
      // Anything but an update counts as a removal, which is enough for what these tests do to the
      // store.
      seen.push_back(std::holds_alternative<ActivityUpdated>(*event) ? "updated" : "removed");
    }
  }
  std::optional<Activity> card() { return store.get(kMediaId); }
};

TEST(MediaCardKeeper, WritesOnlyWhatTheUserCanSeeChange) {
  constexpr std::uint64_t t0 = 1'700'000'000'000;
  const struct {
    std::string_view change;
    MediaSessionInfo first;
    MediaSessionInfo then;  // read 1000 ms later
    // Whether the second read announces the card again. While playing, the expected position is
    // the first plus 1000: from 10000 it is 11000, so 13500 is off by exactly 2500 and stays
    // unwritten, and 13501 is written.
    bool written;
  } cases[] = {
      {"position follows the clock", track(10000), track(11000), false},
      {"drift of 2500 ms", track(10000), track(13500), false},
      {"drift of 2501 ms", track(10000), track(13501), true},
      {"drift of -2501 ms", track(10000), track(8499), true},
      {"seek of 3 s while paused", track(10000, false), track(13000, false), true},
      {"paused, same position", track(10000, false), track(10000, false), false},
      {"paused", track(10000), track(11000, false), true},
      {"title", track(10000), [] { auto i = track(11000); i.title = "Other"; return i; }(), true},
      {"app", track(10000), [] { auto i = track(11000); i.app = "vlc"; return i; }(), true},
      {"duration now unknown", track(10000),
       [] { auto i = track(11000); i.duration_ms.reset(); i.position_ms.reset(); return i; }(), true},
      {"duration", track(10000), [] { auto i = track(11000); i.duration_ms = 600001; return i; }(), true},
  };
  for (const auto& c : cases) {
    // A new keeper for each case, so that no earlier read can influence the comparison.
    Keeper k;
    k.read(c.first, t0);
    // Collecting the announcements also empties the queue, so the check after the second read sees
    // that read alone.
    EXPECT_EQ(k.announced(), std::vector<std::string>{"updated"}) << c.change;
    k.read(c.then, t0 + 1000);
    EXPECT_EQ(k.announced(), c.written ? std::vector<std::string>{"updated"} : std::vector<std::string>{})
        << c.change;
  }
}

TEST(MediaCardKeeper, APauseOfMoreThanTwoMinutesRemovesTheCardUntilItPlays) {
  constexpr std::uint64_t t0 = 1'700'000'000'000;
  Keeper k;
  k.read(track(5000, false), t0);
  k.read(track(5000, false), t0 + 119000);
  ASSERT_TRUE(k.card());
  EXPECT_EQ(k.card()->actions[1].label, "Play");
  // Exactly at the limit the card stays; one millisecond more removes it.
  k.read(track(5000, false), t0 + 120000);
  EXPECT_TRUE(k.card());
  k.read(track(5000, false), t0 + 120001);
  EXPECT_FALSE(k.card());
  EXPECT_FALSE(k.keeper.card_shown());
  // A later read in the same pause must neither bring the card back nor announce a second removal.
  k.read(track(5000, false), t0 + 200000);
  EXPECT_EQ(k.announced(), (std::vector<std::string>{"updated", "removed"}));

  k.read(track(5000, true), t0 + 201000);
  ASSERT_TRUE(k.card());
  EXPECT_EQ(k.card()->actions[1].label, "Pause");
  // The count starts afresh with the next pause.
  k.read(track(6000, false), t0 + 202000);
  // Exactly 120000 ms into the second pause. Had the count run on from the first pause, the card
  // would be gone by now.
  k.read(track(6000, false), t0 + 202000 + 120000);
  EXPECT_TRUE(k.card());
}

TEST(MediaCardKeeper, NoSessionOrNoWordsMeansNoCardAndACardRemovedElsewhereReturns) {
  constexpr std::uint64_t t0 = 1'700'000'000'000;
  Keeper k;
  k.read(std::nullopt, t0);
  // The album and the app name are still set, which is not enough for a card.
  MediaSessionInfo silent = track(0);
  silent.title.clear();
  silent.artist.clear();
  k.read(silent, t0);
  // No card was ever shown, so there is no removal to announce either.
  EXPECT_EQ(k.announced(), std::vector<std::string>{});

  MediaSessionInfo artist_only = silent;
  artist_only.artist = "Someone";
  k.read(artist_only, t0);
  ASSERT_TRUE(k.card());
  EXPECT_EQ(k.card()->title, "Unknown track");

  // Removes the card behind the keeper's back. The next read differs only by a drift of -1000 ms,
  // within the limit, so it is the keeper's look into the store that brings the card back.
  k.store.remove(kMediaId, RemovalReason::dismissed);
  k.read(artist_only, t0 + 1000);
  EXPECT_TRUE(k.card());
  k.read(std::nullopt, t0 + 2000);
  EXPECT_FALSE(k.card());
  EXPECT_EQ(k.announced(), (std::vector<std::string>{"updated", "removed", "updated", "removed"}));
}

TEST(MediaCardKeeper, TheCoverIsReadOncePerTrackAndKeptAcrossRemovals) {
  constexpr std::uint64_t t0 = 1'700'000'000'000;
  Keeper k;
  // The three bytes that open a JPEG, which are "/9j/" in base64.
  k.sessions.cover = std::string("\xFF\xD8\xFF", 3);
  k.read(track(0), t0);
  EXPECT_EQ(k.card()->media->artwork, "data:image/jpeg;base64,/9j/");
  k.read(track(0, false), t0 + 1000);  // written again, same track
  k.read(std::nullopt, t0 + 2000);
  // The removal forgot the last read but not the track key, so the card is written anew with the
  // cover already held.
  k.read(track(0), t0 + 3000);
  EXPECT_EQ(k.sessions.cover_reads, 1);
  EXPECT_EQ(k.card()->media->artwork, "data:image/jpeg;base64,/9j/");

  // For a new track these bytes are read, which raises the count, but give no artwork; the
  // previous track's cover must not linger.
  k.sessions.cover = "not an image";
  MediaSessionInfo next = track(0);
  next.title = "Next song";
  k.read(next, t0 + 4000);
  EXPECT_EQ(k.sessions.cover_reads, 2);
  EXPECT_EQ(k.card()->media->artwork, std::nullopt);
}

TEST(MediaCardKeeper, PressesGoToTheSessionAndFailuresAreLogged) {
  Keeper k;
  ActionInvoked next{"pivra.media", "next", "pivra.media", std::nullopt};
  EXPECT_FALSE(k.keeper.press(next));  // no session
  k.sessions.current = track(0);
  EXPECT_TRUE(k.keeper.press(next));
  k.sessions.press_failure = "No such method";
  // Capturing starts only now, so the text compared below comes from the failing press alone.
  testing::internal::CaptureStderr();
  // True despite the failure, because a session was there to receive the press.
  EXPECT_TRUE(k.keeper.press(next));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] media control 'next' failed: No such method\n");
  // The fake also records the press made without a session, hence three entries.
  EXPECT_EQ(k.sessions.pressed, (std::vector<std::string>{"next", "next", "next"}));
}

// The loop on its own thread: presses, the feature switch and the end.
TEST(MediaProvider, FollowsPressesAndTheSwitchAndEndsWithTheBroadcast) {
  TempFolder folder;
  test::FakeApp fake;
  SettingsStore settings(folder / "settings.json", Settings{});
  auto store = std::make_shared<ActivityStore>();
  ProviderContext context{fake.app, settings, store, std::make_shared<SharedSystemStatus>()};
  test::FakeMediaSessions sessions;
  sessions.current = track(1000);

  // Lets the test wait for the loop's end with a time limit, which joining a thread does not
  // offer.
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  std::thread provider([&] {
    ProviderWait waits(context);
    run_media_loop(context, sessions, waits);
    ended.set_value();
  });
  auto label = [&]() -> std::string {
    std::optional<Activity> card = store->get(kMediaId);
    // An empty text stands for no card, so the polls below can run before the first write.
    return card ? card->actions.at(1).label : "";
  };
  auto switch_media = [&](bool on) {
    Settings changed = snapshot_settings(settings);
    changed.features.media = on;
    // Stored before it is announced: the loop takes a fresh snapshot when it wakes and has to find
    // the new value there.
    ASSERT_TRUE(write_settings(settings, changed).ok());
    emit_settings_changed(*fake.app, changed);
  };

  EXPECT_TRUE(test::wait_until([&] { return label() == "Pause"; }));
  // The label can change only after the press has reached the session and the loop has read it
  // again.
  store->announce(ActionInvoked{"pivra.media", "play_pause", "pivra.media", std::nullopt});
  EXPECT_TRUE(test::wait_until([&] { return label() == "Play"; }));
  switch_media(false);
  EXPECT_TRUE(test::wait_until([&] { return !store->get(kMediaId); }));
  switch_media(true);
  // The session stayed paused while the feature was off, so the card returns with the same label.
  EXPECT_TRUE(test::wait_until([&] { return label() == "Play"; }));

  // The loop returns only when draining the presses reports a closed broadcast.
  store->close_broadcast();
  EXPECT_EQ(end.wait_for(60s), std::future_status::ready);
  provider.join();
  EXPECT_TRUE(store->get(kMediaId));  // the card is left as it was
}

} // namespace
} // namespace pivra
