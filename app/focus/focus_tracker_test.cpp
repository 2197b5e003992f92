/*
 * Checks blocklist matching, single tracker passes and the sleeping loop without any real waiting.
 * The shared fixture moves a wall clock and a steady clock by hand, shows windows through a fake
 * sampler and sends presses through the real store; results are read back from cards, the coach
 * and files on disk. The single-pass tests step time themselves, while the last three run the loop
 * with a scripted waiter that moves both clocks during a wait and closes the broadcast to end it.
 * Many expected numbers depend on the start at exactly 10:00:00, because waits are measured to the
 * next minute.
 */
#include "app/focus/focus_tracker.h"

#include <deque>

#include <gtest/gtest.h>

#include "app/focus/blocklist_match.h"
#include "app/focus/fake_focus_sampler.h"
#include "app/focus/focus_card.h"
#include "app/focus/focus_test_support.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

using test::kMinute;
using test::kMonday10am;

// Made-up window ids. The tracker only compares them and hands them back for minimising, so
// kBrowser + 1 serves as a second browser window.
constexpr std::uint64_t kBrowser = 0x400001;
constexpr std::uint64_t kEditor = 0x600001;
const std::string kFirefox = "/usr/lib/firefox/firefox";
const std::string kCode = "/usr/share/code/code";

// The hooks capture this, so a world must stay where it was built. The tracker is declared last
// and therefore destroyed first, before the vectors its hooks write to.
struct TrackerWorld : test::FocusWorld {
  std::shared_ptr<FakeFocusSampler> sampler = std::make_shared<FakeFocusSampler>();
  // An arbitrary start unrelated to the wall clock, since the tracker uses only differences of
  // this clock.
  std::shared_ptr<std::atomic<std::uint64_t>> steady = std::make_shared<std::atomic<std::uint64_t>>(5'000'000);
  std::vector<std::string> pages;
  std::vector<std::uint64_t> minute_idles;
  std::unique_ptr<FocusTracker> tracker;

  TrackerWorld() {
    sampler->names[kFirefox] = "Firefox";
    sampler->names[kCode] = "Code";
    TrackerHooks hooks;
    hooks.open_settings_page = [this](std::string_view page) { pages.emplace_back(page); };
    hooks.every_minute = [this](const std::optional<ForegroundApp>&, std::uint64_t idle) {
      minute_idles.push_back(idle);
    };
    // The constructor subscribes to the store, so presses announced from here on reach the next
    // pass.
    tracker = std::make_unique<FocusTracker>(coach, store, settings, sampler, std::move(hooks),
                                             [steady = steady] { return steady->load(); });
  }

  // One pass after `ms` more on both clocks (the first pass runs at once).
  void pass(std::uint64_t ms = 1'000) {
    // The clocks move first, so the pass sees the new time. A test that calls advance alone leaves
    // the steady clock behind: a session can then run out without its minutes being booked as
    // usage.
    advance(ms);
    steady->fetch_add(ms);
    ASSERT_TRUE(tracker->run_pass());
  }
  void passes(int n) {
    for (int i = 0; i < n; ++i) pass();
  }
  void press(std::string_view card, std::string_view action, std::string_view source = kFocusSource) {
    // This only queues the event; the tracker acts on it in its next pass. Another source can be
    // given to show that its buttons are ignored.
    store->announce(ActionInvoked{std::string(card), std::string(action), std::string(source), std::nullopt});
  }
  std::string title(std::string_view id) const {
    std::optional<Activity> found = card(id);
    return found ? found->title : std::string("<none>");
  }
  std::string subtitle(std::string_view id) const {
    std::optional<Activity> found = card(id);
    return found && found->subtitle ? *found->subtitle : std::string("<none>");
  }
  std::uint32_t distractions() const {
    std::optional<FocusSession> session = coach->current_focus_session();
    // No session also reads as 0, so a test that needs to tell the two apart has to check the
    // session itself.
    return session ? session->distractions : 0;
  }
  std::uint32_t stored_distractions() const {
    auto session = read_json(read_test_file(session_file()), read_focus_session);
    // 999 stands for a session file that could not be read, a count that no test expects.
    return session ? session->distractions : 999;
  }
  // The default blocklist matches this title as a whole word, giving the hit "youtube"; the
  // program's stem, "firefox", is not what matches.
  void watch_youtube(std::uint64_t window = kBrowser) { sampler->show(window, kFirefox, "Cats - YouTube \xE2\x80\x94 Mozilla Firefox"); }
  void write_code() { sampler->show(kEditor, kCode, "main.cpp - Code"); }
};

// Stems and titles are given in lower case, as handle_distraction passes them, while an entry may
// carry capitals, blanks or an .exe ending and still match.
TEST(BlocklistMatch, WholeWordsStemsAndShortEntries) {
  struct Case {
    std::vector<std::string> blocklist;
    const char* stem;
    const char* title;
    std::optional<std::string> hit;
  };
  const Case cases[] = {
      {{"youtube"}, "firefox", "cats - youtube - firefox", "youtube"},
      {{"youtube"}, "firefox", "youtube", "youtube"},
      {{"youtube"}, "firefox", "youtubers ranked", std::nullopt},
      {{"youtube"}, "firefox", "my youtube2 notes", std::nullopt},
      {{"youtube"}, "firefox", "(youtube)", "youtube"},
      {{"youtube"}, "firefox", "\xC3\xA9youtube", std::nullopt},       // a letter with an accent is a letter
      {{"youtube"}, "firefox", "\xD9\xA3youtube", std::nullopt},       // an Arabic-Indic digit is a digit
      {{"youtube"}, "firefox", "\xE2\x80\x94youtube\xE2\x80\x94", "youtube"},  // dashes are not
      {{"youtube"}, "firefox", "youtubex youtube", "youtube"},         // a later occurrence counts
      {{"  YouTube.EXE "}, "firefox", "youtube", "  YouTube.EXE "},    // the entry as stored is the hit
      {{"tv"}, "firefox", "tv - live", std::nullopt},                  // two characters: stems only
      {{"tv"}, "tv", "", "tv"},
      {{"steam"}, "steam", "library", "steam"},
      {{""}, "", "", std::nullopt},
      {{"reddit", "youtube"}, "firefox", "youtube and reddit", "reddit"},  // the list's order decides
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_blocklist_hit(c.blocklist, c.stem, c.title), c.hit) << c.stem << " / " << c.title;
  }
}

TEST(FocusTracker, WarnsAfterThreeSecondsAndAgainAfterTwoMinutesCountingOnce) {
  TrackerWorld w;
  ASSERT_TRUE(w.coach->start_focus_session({}));
  w.watch_youtube();
  // The passes fall at 10:00:01, :02 and :03. The window is seen at :01, so the card is due at
  // :04, when 24 min 56 s are left and show as 24m.
  w.passes(3);  // seen at the first, 2 s later still quiet
  EXPECT_FALSE(w.card(kNudgeCardId));
  w.pass();
  EXPECT_EQ(w.title(kNudgeCardId), "Youtube can wait");
  EXPECT_EQ(w.subtitle(kNudgeCardId), "24m of focus left");
  EXPECT_EQ(w.distractions(), 1u);
  EXPECT_EQ(w.stored_distractions(), 1u);
  EXPECT_EQ(w.subtitle(kFocusCardId), "Focus session \xC2\xB7 1 distraction");
  const std::uint64_t shown_at = w.card(kNudgeCardId)->updated_at;

  // 119 s after the card is one second short of the repeat, so its update time must not have
  // moved.
  w.passes(119);
  EXPECT_EQ(w.card(kNudgeCardId)->updated_at, shown_at);
  w.pass();
  EXPECT_GT(w.card(kNudgeCardId)->updated_at, shown_at) << "shown again after 120 s";
  EXPECT_EQ(w.distractions(), 1u) << "without a second count";

  // Away and back: the card goes, and a return counts again after 3 s.
  w.write_code();
  w.pass();
  EXPECT_FALSE(w.card(kNudgeCardId));
  w.watch_youtube();
  // Leaving has reset the nudge, so the first of these passes only sees the window and the fourth,
  // 3 s later, counts it.
  w.passes(4);
  EXPECT_EQ(w.distractions(), 2u);
  EXPECT_EQ(w.subtitle(kFocusCardId), "Focus session \xC2\xB7 2 distractions");
}

TEST(FocusTracker, NothingHappensWithoutAFocusSessionOrWithModeOff) {
  TrackerWorld w;
  // The same window stays in front through all three parts, each stopped by a different condition.
  // Five passes are enough, since a nudge would show at the fourth.
  w.watch_youtube();
  w.passes(5);
  EXPECT_FALSE(w.card(kNudgeCardId)) << "no session";
  ASSERT_TRUE(w.coach->start_focus_session({.kind = SessionKind::break_}));
  w.passes(5);
  EXPECT_FALSE(w.card(kNudgeCardId)) << "a break";
  w.change_focus_settings([](FocusSettings& focus) { focus.distraction_mode = DistractionMode::off; });
  ASSERT_TRUE(w.coach->start_focus_session({}));
  w.passes(5);
  EXPECT_FALSE(w.card(kNudgeCardId)) << "mode off";
  EXPECT_EQ(w.distractions(), 0u);
}

TEST(FocusTracker, AllowIgnoresTheHitForFiveMinutesInAnyWindow) {
  TrackerWorld w;
  ASSERT_TRUE(w.coach->start_focus_session({.minutes = 60}));
  w.watch_youtube();
  w.passes(4);
  ASSERT_TRUE(w.card(kNudgeCardId));
  w.press(kNudgeCardId, "allow");
  // This pass, at 10:00:05, handles the press, so the allowance runs until 10:05:05.
  w.pass();
  EXPECT_FALSE(w.card(kNudgeCardId));
  w.watch_youtube(kBrowser + 1);  // another window with the same hit
  w.passes(290);
  EXPECT_FALSE(w.card(kNudgeCardId));
  EXPECT_EQ(w.distractions(), 1u);
  // The tenth pass falls on 10:05:05 exactly, where the allowance is dropped and the window is
  // seen in the same pass. The nudge follows at 10:05:08.
  w.passes(10);  // 300 s after the press the hit counts again: seen, then 3 s
  w.passes(4);
  EXPECT_EQ(w.title(kNudgeCardId), "Youtube can wait");
  EXPECT_EQ(w.distractions(), 2u);
}

TEST(FocusTracker, BackToWorkMinimisesTheNudgedWindow) {
  TrackerWorld w;
  ASSERT_TRUE(w.coach->start_focus_session({}));
  w.watch_youtube();
  w.passes(4);
  w.press(kNudgeCardId, "back");
  w.pass();
  EXPECT_EQ(w.sampler->minimised, std::vector<std::uint64_t>{kBrowser});
  EXPECT_FALSE(w.card(kNudgeCardId));
  // The first press used up the remembered target, so a second one finds no window to act on.
  w.press(kNudgeCardId, "back");  // nothing left to minimise
  w.pass();
  EXPECT_EQ(w.sampler->minimised.size(), 1u);
}

TEST(FocusTracker, MinimiseModeCountsEveryReturn) {
  TrackerWorld w;
  w.change_focus_settings([](FocusSettings& focus) { focus.distraction_mode = DistractionMode::minimize; });
  ASSERT_TRUE(w.coach->start_focus_session({}));
  // Each round minimises at its fourth pass and resets the nudge to none, so the next round starts
  // as a new sighting and counts again.
  for (std::uint32_t round = 1; round <= 3; ++round) {
    w.watch_youtube();
    w.passes(4);
    EXPECT_EQ(w.sampler->minimised.size(), round);
    EXPECT_EQ(w.title(kNudgeCardId), "Minimised Youtube");
    EXPECT_EQ(w.distractions(), round);
    w.pass();  // the window is gone; the card stays until its ttl
    // In this mode the card is not marked as shown, so clear_nudge resets the state but leaves the
    // card in the store.
    EXPECT_TRUE(w.card(kNudgeCardId));
  }
  EXPECT_EQ(w.card(kNudgeCardId)->actions.size(), 1u);
}

TEST(FocusTracker, ANudgeNamesTheProgramWhenItIsTheHit) {
  TrackerWorld w;
  const std::string steam = "/usr/games/steam";
  w.sampler->names[steam] = "Steam Client";
  ASSERT_TRUE(w.coach->start_focus_session({}));
  w.sampler->show(kBrowser, steam, "Library");
  w.passes(4);
  // The stem "steam" equals the blocklist entry, so the sampler's name is shown and not the
  // capitalised entry.
  EXPECT_EQ(w.title(kNudgeCardId), "Steam Client can wait");

  // A program name of any length keeps the title within the store's limit.
  const std::string long_name(300, 'x');
  w.sampler->names["/opt/xxxxxxxxxx"] = long_name;
  w.change_focus_settings([&](FocusSettings& focus) { focus.blocklist = {"xxxxxxxxxx"}; });
  w.sampler->show(kEditor, "/opt/xxxxxxxxxx", "");
  w.passes(4);
  // The 300 letters are cut to 110 and an ellipsis; together with " can wait" the title comes to
  // 120 characters.
  EXPECT_EQ(w.title(kNudgeCardId), std::string(110, 'x') + "\xE2\x80\xA6 can wait");
}

TEST(FocusTracker, CountsForegroundTimeInSlicesOfAtMostFiveSeconds) {
  TrackerWorld w;
  w.write_code();
  w.pass();
  // A pass called directly has no planned wait before it, so the limit is the bare slice of 5 s.
  w.pass(30'000);  // a stall
  w.pass();
  w.sampler->idle = 2 * kMinute;  // idle_minutes is 2: not counted
  w.pass();
  // One millisecond under the limit counts again. After being away the smaller of elapsed and idle
  // time is booked, here the full 1 s.
  w.sampler->idle = 2 * kMinute - 1;
  w.pass();
  // Different spellings, capitals and an .exe ending all come down to the stems that are never
  // counted.
  for (const char* self : {"/opt/pivra/pivra", "/opt/pivra/pivra_app", "/opt/pivra/Pivra-App.exe", "/x/LockApp.exe"}) {
    w.sampler->show(kEditor, self, "");
    w.pass();
  }
  w.sampler->front.reset();
  w.pass();
  w.change_focus_settings([](FocusSettings& focus) { focus.track_usage = false; });
  w.write_code();
  w.pass();
  // The 8 s are 5 from the stall, 1 from the pass after it, none while away, 1 on the return, and
  // 1 booked by the first pass with this program in front, because that second still belonged to
  // Code.
  EXPECT_EQ(w.coach->history().read_today_usage().apps, (std::map<std::string, std::uint64_t>{{"Code", 8'000}}));
  EXPECT_EQ(w.sampler->display_name_calls, 1) << "names are looked up once per program";
}

TEST(FocusTracker, EndsSessionsWithTheirCards) {
  TrackerWorld w;
  ASSERT_TRUE(w.coach->start_focus_session({}));
  // Only the wall clock jumps here. The pass adds the last second and lands exactly on the planned
  // end, which already counts as over.
  w.advance(25 * kMinute - 1'000);
  w.pass();
  EXPECT_FALSE(w.coach->current_focus_session());
  EXPECT_FALSE(std::filesystem::exists(w.session_file()));
  EXPECT_EQ(w.title(kFocusCardId), "Focus session complete");
  EXPECT_EQ(w.subtitle(kFocusCardId), "25m \xC2\xB7 no distractions \xC2\xB7 25m today");
  std::optional<Activity> done = w.card(kFocusCardId);
  EXPECT_EQ(done->expires_at, w.wall->load() + 90'000);
  EXPECT_EQ(done->actions[0].label, "5 min break");
  EXPECT_EQ(w.coach->history().read_today_usage().sessions.at(0).completed, true);

  // The "break" button, then the break's end and "Start focus" with the last label.
  w.press(kFocusCardId, "break");
  w.pass();
  ASSERT_TRUE(w.coach->current_focus_session());
  EXPECT_EQ(w.coach->current_focus_session()->kind, SessionKind::break_);
  w.advance(5 * kMinute);
  w.pass();
  EXPECT_EQ(w.title(kFocusCardId), "Break's over");
  EXPECT_EQ(w.subtitle(kFocusCardId), "Ready for another 25 minutes?");
  // Refused for its 0 minutes, yet its label is remembered all the same, which gives the "again"
  // button something to reuse.
  ASSERT_FALSE(w.coach->start_focus_session({.minutes = 0, .label = "Reading"}));
  w.press(kFocusCardId, "again");
  w.pass();
  ASSERT_TRUE(w.coach->current_focus_session());
  EXPECT_EQ(w.coach->current_focus_session()->label, "Reading");

  w.watch_youtube();
  w.passes(4);
  w.write_code();
  w.advance(25 * kMinute);
  w.pass();
  // The 50m adds up both sessions of 25 minutes, while the distraction belongs to this session
  // alone.
  EXPECT_EQ(w.subtitle(kFocusCardId), "Reading \xC2\xB7 25m \xC2\xB7 1 distraction \xC2\xB7 50m today");
  EXPECT_FALSE(w.card(kNudgeCardId));
}

TEST(FocusTracker, ExtendAddsFiveMinutesUpToFourHours) {
  TrackerWorld w;
  ASSERT_TRUE(w.coach->start_focus_session({.minutes = 239}));
  const std::uint64_t started = w.coach->current_focus_session()->started_at;
  w.advance(238 * kMinute);  // 3 h 58 min in, 1 min left
  w.press(kFocusCardId, "extend");
  // A pass of 0 ms handles the press without moving the time. The end would go from 239 to 244
  // minutes but is held at 240, which is 14,400,000 ms; the second press finds it there and leaves
  // it.
  w.pass(0);
  EXPECT_EQ(w.coach->current_focus_session()->ends_at, started + 14'400'000);
  w.press(kFocusCardId, "extend");
  w.pass(0);
  EXPECT_EQ(w.coach->current_focus_session()->ends_at, started + 14'400'000);
  EXPECT_EQ(w.card(kFocusCardId)->ends_at, started + 14'400'000);
  auto stored = read_json(read_test_file(w.session_file()), read_focus_session);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->ends_at, started + 14'400'000);

  // A new session replaces the running one and has four hours of its own, so the press adds its
  // full five minutes: 25 + 5 = 30.
  ASSERT_TRUE(w.coach->start_focus_session({.minutes = 25}));
  w.press(kFocusCardId, "extend");
  w.pass(0);
  EXPECT_EQ(w.coach->current_focus_session()->ends_at, w.wall->load() + 30 * kMinute);
}

// Apps are ordered by count and then by name, and at most three are named. In the third case E has
// 2, A and B follow with 1 each, and C and D become 2 other apps.
TEST(FocusTracker, SumsUpHeldPhoneNotificationsOnceFocusIsOver) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> cards;  // id, app
    std::string title;
    std::string subtitle;
  };
  const Case cases[] = {
      {{{"a", "Chat"}, {"b", "Chat"}, {"c", "Chat"}, {"d", "Mail"}},
       "4 phone notifications while you focused",
       "Chat 3 \xC2\xB7 Mail 1"},
      {{{"a", "Chat"}}, "1 phone notification while you focused", "Chat 1"},
      {{{"a", "E"}, {"b", "D"}, {"c", "C"}, {"d", "B"}, {"e", "A"}, {"f", "E"}},
       "6 phone notifications while you focused",
       "E 2 \xC2\xB7 A 1 \xC2\xB7 B 1 \xC2\xB7 2 other apps"},
      {{{"a", "E"}, {"b", "D"}, {"c", "C"}, {"d", "B"}},
       "4 phone notifications while you focused",
       "B 1 \xC2\xB7 C 1 \xC2\xB7 D 1 \xC2\xB7 1 other app"},
  };
  for (const Case& c : cases) {
    TrackerWorld w;
    ASSERT_TRUE(w.coach->start_focus_session({}));
    for (const auto& [id, app] : c.cards) ASSERT_TRUE(w.coach->note_phone_during_focus("pivra.phone.n." + id, app));
    w.pass();
    EXPECT_FALSE(w.card(kPhoneSummaryCardId)) << "left alone while focus runs";
    w.coach->stop_focus_session();
    w.pass();
    EXPECT_EQ(w.title(kPhoneSummaryCardId), c.title);
    EXPECT_EQ(w.subtitle(kPhoneSummaryCardId), c.subtitle);
    // The pass took the tally to build its card, so what is left is empty and the next pass has
    // nothing to sum up again.
    EXPECT_EQ(w.coach->take_phone_tally(), PhoneTally{}) << "emptied";
  }
}

TEST(FocusTracker, ButtonsOfOtherSourcesAndUnknownActionsDoNothing) {
  TrackerWorld w;
  ASSERT_TRUE(w.coach->start_focus_session({}));
  w.press(kFocusCardId, "end", "pivra.media");
  w.press(kFocusCardId, "dismiss");
  // Source and action decide, not the card's id, so "details" works even for a card that does not
  // exist.
  w.press("anything", "details");
  w.pass();
  EXPECT_TRUE(w.coach->current_focus_session());
  EXPECT_EQ(w.pages, std::vector<std::string>{"focus"});
  w.press("pivra.focus-weekly", "end");  // any card of the source
  w.pass();
  EXPECT_FALSE(w.coach->current_focus_session());
  EXPECT_FALSE(w.card(kFocusCardId));
}

TEST(FocusTracker, FlushesUsageEverySixtiethPass) {
  TrackerWorld w;
  w.write_code();
  w.sampler->idle = 1'234;
  w.pass(0);  // the first pass learns what is in front
  // These reach 10:00:59. The next pass starts a new minute, books its own second first and
  // flushes after that, so the file holds the full 60,000 ms.
  w.passes(59);
  EXPECT_FALSE(std::filesystem::exists(w.usage() / "2026-03-09.json"));
  EXPECT_TRUE(w.minute_idles.empty());
  w.pass();
  EXPECT_EQ(read_test_file(w.usage() / "2026-03-09.json"), R"({"date":"2026-03-09","apps":{"Code":60000},"sessions":[]})");
  EXPECT_EQ(w.minute_idles, std::vector<std::uint64_t>{1'234});
}

// What a pass leaves the thread to sleep: until the next minute, or the next
// moment a pass would act on its own, whichever comes first.
TEST(FocusTracker, SleepsUntilThePassWouldActOnItsOwn) {
  // Unless its set-up moves the clock, a row's single pass runs at 10:00:01. That leaves 59,000 ms
  // to the minute, or 58,000 when an application is counted.
  struct Case {
    const char* what;
    std::function<void(TrackerWorld&)> set_up;
    std::uint64_t wait;
    bool names;
    bool input = false;
  };
  const Case cases[] = {
      {"nothing in front", [](TrackerWorld&) {}, 59'000, false},
      {"an application counted: a second before the minute", [](TrackerWorld& w) { w.write_code(); }, 58'000, false},
      {"not counted without usage tracking",
       [](TrackerWorld& w) {
         w.write_code();
         w.change_focus_settings([](FocusSettings& focus) { focus.track_usage = false; });
       },
       59'000, false},
      {"this program is never counted", [](TrackerWorld& w) { w.sampler->show(kEditor, "/opt/pivra/pivra_app", ""); },
       59'000, false},
      {"a second before the user counts as away",
       [](TrackerWorld& w) {
         w.write_code();
         // Idle for 90 s against a limit of 120 s leaves 30 s, and the wake comes a second before
         // that.
         w.sampler->idle = 2 * kMinute - 30'000;
       },
       29'000, false},
      {"then when the user counts as away",
       [](TrackerWorld& w) {
         w.write_code();
         // Inside the last second the whole remainder is slept, so the next pass finds the user
         // away.
         w.sampler->idle = 2 * kMinute - 400;
       },
       400, false},
      {"away: until the user's return", [](TrackerWorld& w) {
         w.write_code();
         w.sampler->idle = 3 * kMinute;
       },
       59'000, false, true},
      {"a focus session: its names may be distractions",
       [](TrackerWorld& w) { ASSERT_TRUE(w.coach->start_focus_session({})); }, 59'000, true},
      {"names do not matter with the nudges off",
       [](TrackerWorld& w) {
         w.change_focus_settings([](FocusSettings& focus) { focus.distraction_mode = DistractionMode::off; });
         ASSERT_TRUE(w.coach->start_focus_session({}));
       },
       59'000, false},
      {"nor during a break",
       [](TrackerWorld& w) { ASSERT_TRUE(w.coach->start_focus_session({.kind = SessionKind::break_})); }, 59'000,
       false},
      {"a session's end",
       [](TrackerWorld& w) {
         ASSERT_TRUE(w.coach->start_focus_session({.minutes = 1}));
         w.advance(50'000);
       },
       9'000, true},
      {"a nudge due", [](TrackerWorld& w) {
         ASSERT_TRUE(w.coach->start_focus_session({}));
         w.watch_youtube();
       },
       3'000, true},
  };
  for (const Case& c : cases) {
    TrackerWorld w;
    c.set_up(w);
    w.pass();
    EXPECT_EQ(w.tracker->next_wait_ms(), c.wait) << c.what;
    EXPECT_EQ(w.tracker->next_wake().names, c.names) << c.what;
    EXPECT_EQ(w.tracker->next_wake().input, c.input) << c.what;
  }

  // Once a nudge shows, the next comes two minutes later; an allowance wakes
  // the thread when it ends.
  TrackerWorld w;
  // Without usage tracking there is no wake a second before the minute, so the waits below come
  // from the nudge, the allowance and the minute alone.
  w.change_focus_settings([](FocusSettings& focus) { focus.track_usage = false; });
  ASSERT_TRUE(w.coach->start_focus_session({.minutes = 60}));
  w.watch_youtube();
  w.passes(4);
  ASSERT_TRUE(w.card(kNudgeCardId));
  w.pass(116'000);  // 10:02:00
  EXPECT_EQ(w.tracker->next_wait_ms(), 4'000) << "the nudge again at 10:02:04";
  w.press(kNudgeCardId, "allow");
  // Handled at 10:02:01, which sets the allowance's end to 10:07:01. The next minute is nearer, so
  // the wait is 59 s.
  w.pass();
  EXPECT_EQ(w.tracker->next_wait_ms(), 59'000);
  w.pass(299'000);  // 10:07:00
  EXPECT_EQ(w.tracker->next_wait_ms(), 1'000) << "the allowance ends at 10:07:01";
}

// Stands in for the desktop between the passes of `run`: each wait takes the
// next step of a script and moves both clocks on by the time it says; the
// broadcast closes when the script ends.
struct ScriptedWaiter : FocusWaiter {
  struct Step {
    std::optional<std::uint64_t> after;  // a change this long into the wait; none: the wait times out
    std::function<void()> change;
    bool on_desktop = false;  // what the X11 waiter hears; other changes ring or go unheard
  };
  TrackerWorld& w;
  std::deque<Step> script;
  std::vector<std::uint64_t> waits;
  std::vector<bool> inputs;  // whether each wait was to end at the user's input
  std::vector<bool> rings;
  bool idle_grows = false;  // nobody touches keyboard or mouse

  explicit ScriptedWaiter(TrackerWorld& world) : w(world) {}
  void timeouts(int n) { script.insert(script.end(), n, Step{}); }
  void change_after(std::uint64_t ms, std::function<void()> change, bool on_desktop = false) {
    script.push_back({ms, std::move(change), on_desktop});
  }

  // Notes what the loop asked for, then plays one step. The clocks move before the change runs, so
  // the change happens at its new time, and a step longer than the timeout is cut to it. The
  // result is true for a ring or a change on the desktop and false for a plain timeout.
  bool wait(std::uint64_t timeout_ms, FocusWake wake) override {
    waits.push_back(timeout_ms);
    inputs.push_back(wake.input);
    if (script.empty()) {
      // With the script used up this is the way out: the loop's next read of the store's events
      // finds the broadcast closed and run returns.
      w.store->close_broadcast();
      return true;
    }
    const Step step = script.front();
    script.pop_front();
    const std::uint64_t ms = std::min(step.after.value_or(timeout_ms), timeout_ms);
    w.advance(ms);
    w.steady->fetch_add(ms);
    // Added before the change runs, so a change that sets the idle time has the last word.
    if (idle_grows) w.sampler->idle += ms;
    if (step.change) step.change();
    saw_change_ = step.on_desktop;
    // Taking the ring clears it, so that one ring does not end the following wait as well.
    const bool rung = take_ring();
    rings.push_back(rung);
    return rung || step.on_desktop;
  }
};

TEST(FocusTracker, RunSleepsBetweenPassesAndCountsTheTimeBetween) {
  TrackerWorld w;
  auto waiter = std::make_shared<ScriptedWaiter>(w);
  w.write_code();
  waiter->timeouts(12);  // six minutes: a pass a second before each minute and at it
  // This comes at 10:06:20, 20 s into a wait of 59 s. The pass books those 20 s to Code, then
  // plans 39 s, a second short of the 40 s left in the minute.
  waiter->change_after(20'000, [&] { w.watch_youtube(); }, true);
  waiter->timeouts(2);
  w.tracker->run(waiter);

  // Sixteen waits for fifteen steps: the last one finds the script empty and ends the run.
  EXPECT_EQ(waiter->waits, (std::vector<std::uint64_t>{59'000, 1'000, 59'000, 1'000, 59'000, 1'000, 59'000, 1'000,
                                                       59'000, 1'000, 59'000, 1'000, 59'000, 39'000, 1'000, 59'000}));
  // 10:00 to 10:06:20 in the editor, then the browser until 10:07:00.
  EXPECT_EQ(w.coach->history().read_today_usage().apps,
            (std::map<std::string, std::uint64_t>{{"Code", 380'000}, {"Firefox", 40'000}}));
  EXPECT_EQ(read_test_file(w.usage() / "2026-03-09.json"),
            R"({"date":"2026-03-09","apps":{"Code":380000,"Firefox":40000},"sessions":[]})")
      << "saved on the minute";
}

TEST(FocusTracker, RunCountsUntilTheUserIsAwayAndFromTheirReturn) {
  TrackerWorld w;
  auto waiter = std::make_shared<ScriptedWaiter>(w);
  w.write_code();
  w.sampler->idle = 100'000;  // 20 s before counting as away
  waiter->idle_grows = true;
  // Idle time stands at 119 s after the first wait, which is booked, and at 120 s after the
  // second, which is not.
  waiter->timeouts(2);  // 19 s, then 1 s: away
  // The wake comes 5 s into a wait of 40 s, at 10:00:25. Of those 5 s only the 300 ms since the
  // input are booked.
  waiter->change_after(5'000, [&] { w.sampler->idle = 300; }, true);  // the input came 300 ms ago
  waiter->timeouts(1);
  w.tracker->run(waiter);

  EXPECT_EQ(waiter->waits, (std::vector<std::uint64_t>{19'000, 1'000, 40'000, 34'000, 1'000}));
  EXPECT_EQ(waiter->inputs, (std::vector<bool>{false, false, true, false, false}));
  // As a pass every second counts: up to the last pass before the user
  // counted as away, and from their last input on.
  EXPECT_EQ(w.coach->history().read_today_usage().apps,
            (std::map<std::string, std::uint64_t>{{"Code", 19'000 + 300 + 34'000}}));
}

TEST(FocusTracker, RunWakesForPressesSettingsAndSessions) {
  TrackerWorld w;
  auto waiter = std::make_shared<ScriptedWaiter>(w);
  // A change after 0 ms leaves the clock at 10:00:00, so the next wait is a full 60 s again.
  waiter->change_after(0, [&] { ASSERT_TRUE(w.coach->start_focus_session({})); });
  waiter->change_after(0, [&] { w.watch_youtube(); }, true);
  waiter->timeouts(1);  // the nudge is due
  // The press minimises the window, after which nothing is counted: the wait goes from 56 s, a
  // second before the minute, to the full 57 s.
  waiter->change_after(0, [&] { w.press(kNudgeCardId, "back"); });
  waiter->change_after(1'000, [&] {
    ActivityInput other;
    other.id = "download";
    other.source = "pivra.downloads";
    other.title = "Copying";
    ASSERT_TRUE(w.store->upsert(other, false));
  });
  waiter->timeouts(1);
  // It is the flag set by the settings callback that brings this pass; a ring alone would only
  // have resumed the wait.
  waiter->change_after(0, [&] { w.change_focus_settings([](FocusSettings& focus) { focus.blocklist.clear(); }); });
  w.tracker->run(waiter);

  // The store rings for every event; the session's card, the nudge's cards
  // and the press bring a pass, another source's card does not: the wait
  // goes on to the same deadline. A settings save rings and brings a pass.
  EXPECT_EQ(waiter->rings, (std::vector<bool>{true, false, false, true, true, false, true}));
  EXPECT_EQ(waiter->waits,
            (std::vector<std::uint64_t>{60'000, 60'000, 3'000, 56'000, 57'000, 56'000, 60'000, 60'000}));
  EXPECT_EQ(w.sampler->samples, 7) << "a pass at the start and after each wait but the other card's";
  EXPECT_EQ(w.distractions(), 1u);
  EXPECT_EQ(w.sampler->minimised, std::vector<std::uint64_t>{kBrowser});
  EXPECT_FALSE(w.card(kNudgeCardId));
}

} // namespace
} // namespace pivra
