/*
 * Checks the coach, its card builder and its session file in a test world whose clock is advanced
 * by hand. The session tests start or stop something and then compare places that must agree: the
 * slot, the session file, the running card and the day's records. The restore cases write a file
 * first and call start() afterwards, since that is when it is read. Two tests cover races by order
 * alone, without threads: one saves changes out of order, the other stops a session from a store
 * hook in the middle of a start.
 */
#include "app/focus/focus_coach.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/focus/focus_card.h"
#include "app/focus/focus_test_support.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

using test::FocusWorld;
using test::kMinute;
using test::kMonday10am;

// No file means no session. A file that cannot be parsed fails the test and also gives none, so
// the caller's comparison still runs.
std::optional<FocusSession> stored_session(const FocusWorld& world) {
  if (!std::filesystem::exists(world.session_file())) return std::nullopt;
  auto read = read_json(read_test_file(world.session_file()), read_focus_session);
  EXPECT_TRUE(read) << read_test_file(world.session_file());
  if (!read) return std::nullopt;
  return *read;
}

TEST(FocusCoach, StartsWithTheSettingsLengthsAndRefusesOtherMinutes) {
  struct Case {
    FocusStartRequest request;
    std::optional<FocusSession> started;  // none: refused
  };
  // With no minutes asked for, the lengths come from the settings: 25 minutes for focus and 5 for
  // a break, each with its kind's own label when none is given.
  const FocusSession focus{SessionKind::focus, "Focus", kMonday10am, kMonday10am + 25 * kMinute, 0};
  const FocusSession rest{SessionKind::break_, "Break", kMonday10am, kMonday10am + 5 * kMinute, 0};
  auto ask = [](std::optional<std::uint32_t> minutes, std::optional<std::string> label,
                std::optional<SessionKind> kind) { return FocusStartRequest{minutes, std::move(label), kind}; };
  // The limits are tried from both sides: 1 and 240 pass, 0 and 241 are refused. The label "
  // Deep\twork " loses its outer spaces and its tab, and since the tab is not turned into a space
  // it becomes "Deepwork".
  const std::vector<Case> cases = {
      {ask({}, {}, {}), focus},
      {ask({}, {}, SessionKind::break_), rest},
      {ask(240, {}, SessionKind::break_),
       FocusSession{SessionKind::break_, "Break", kMonday10am, kMonday10am + 240 * kMinute, 0}},
      {ask(1, "  Deep\twork ", {}), FocusSession{SessionKind::focus, "Deepwork", kMonday10am, kMonday10am + kMinute, 0}},
      {ask(0, {}, {}), std::nullopt},
      {ask(241, {}, {}), std::nullopt},
      {ask(0, {}, SessionKind::break_), std::nullopt},
  };
  // A new world for each case keeps one case's session or file from reaching the next; the refused
  // cases rely on this, as they expect nothing at all to exist.
  for (const Case& c : cases) {
    FocusWorld world;
    Result<FocusStatus> status = world.coach->start_focus_session(c.request);
    if (!c.started) {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message, "minutes must be between 1 and 240");
      EXPECT_FALSE(world.coach->current_focus_session());
      EXPECT_FALSE(std::filesystem::exists(world.session_file()));
      EXPECT_FALSE(world.card(kFocusCardId));
      continue;
    }
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->session, c.started);
    EXPECT_EQ(stored_session(world), c.started);
    std::optional<Activity> card = world.card(kFocusCardId);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, c.started->label);
    EXPECT_EQ(card->ends_at, c.started->ends_at);
  }
}

// Counted from the first start, First runs from 0 to 30 s and is dropped, Second runs from 30 to
// 120 s and is recorded with 90,000 ms, and Third is then the one running.
TEST(FocusCoach, ARestartedSessionIsRecordedOnlyAfterAMinute) {
  FocusWorld world;
  ASSERT_TRUE(world.coach->start_focus_session({.label = "First"}));
  ActivityInput nudge;
  nudge.id = std::string(kNudgeCardId);
  nudge.source = "pivra.focus";
  nudge.title = "Youtube can wait";
  ASSERT_TRUE(world.store->upsert(nudge, false));
  world.advance(30'000);
  Result<FocusStatus> second = world.coach->start_focus_session({.label = "Second"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->sessions_today, 0u) << "30 seconds are forgotten";
  EXPECT_FALSE(world.card(kNudgeCardId)) << "the nudge card goes with the old session";
  world.advance(90'000);
  Result<FocusStatus> third = world.coach->start_focus_session({.label = "Third"});
  ASSERT_TRUE(third);
  EXPECT_EQ(third->sessions_today, 1u);
  EXPECT_EQ(third->focused_today_ms, 90'000u);
  const DayUsage today = world.coach->history().read_today_usage();
  ASSERT_EQ(today.sessions.size(), 1u);
  EXPECT_EQ(today.sessions[0].label, "Second");
  // Ended by another start before its end time, so it does not count as completed.
  EXPECT_FALSE(today.sessions[0].completed);
  EXPECT_EQ(world.store->list().size(), 1u) << "one running card";
  EXPECT_EQ(world.card(kFocusCardId)->title, "Third");

  // A refused focus start still replaces the last label; a break does not.
  ASSERT_FALSE(world.coach->start_focus_session({.minutes = 0, .label = "Reading"}));
  ASSERT_TRUE(world.coach->start_focus_session({.kind = SessionKind::break_}));
  EXPECT_EQ(world.coach->last_label(), "Reading");
}

TEST(FocusCoach, StopRecordsDeletesAndRemovesEvenWhenNothingRuns) {
  FocusWorld world;
  // Stopping with nothing in the slot is allowed and must give an empty status, with no record
  // made.
  FocusStatus idle = world.coach->stop_focus_session();
  EXPECT_EQ(idle, FocusStatus{});

  ASSERT_TRUE(world.coach->start_focus_session({.label = "Write"}));
  world.advance(10 * kMinute);
  FocusStatus stopped = world.coach->stop_focus_session();
  EXPECT_FALSE(stopped.session);
  EXPECT_EQ(stopped.sessions_today, 1u);
  EXPECT_EQ(stopped.focused_today_ms, 10 * kMinute);
  // The file has to go as well as the slot, or the next start-up would resume a stopped session.
  EXPECT_FALSE(std::filesystem::exists(world.session_file()));
  EXPECT_TRUE(world.store->list().empty());
  EXPECT_NE(read_test_file(world.usage() / "2026-03-09.json").find(R"("label":"Write")"), std::string::npos)
      << "the record is written at once";
}

TEST(FocusCoach, RestoreResumesRecordsOrDropsTheStoredSession) {
  const std::uint64_t now = kMonday10am;
  struct Case {
    const char* name;
    std::string file;
    std::optional<FocusSession> resumed;
    std::optional<FocusRecord> recorded;
  };
  auto session_json = [](const char* kind, std::uint64_t start, std::uint64_t end, const char* label = "Write",
                         int distractions = 2) {
    return fmt::format(R"({{"kind":"{}","label":"{}","started_at":{},"ends_at":{},"distractions":{}}})", kind, label,
                       start, end, distractions);
  };
  // Each case gives a stored file and what must come of it: a resumed session, a record, or
  // neither. The four-hour limit is inclusive, so a span of 14,400,000 ms resumes and 14,400,001
  // is dropped. The label made of a bell, a space and a tab cleans to nothing and becomes "Break".
  // The reversed session is not recorded although its end has passed, because validity is checked
  // before expiry.
  const Case cases[] = {
      {"running", session_json("focus", now - 10 * kMinute, now + 15 * kMinute),
       FocusSession{SessionKind::focus, "Write", now - 10 * kMinute, now + 15 * kMinute, 2}, std::nullopt},
      {"exactly four hours", session_json("focus", now - kMinute, now - kMinute + 14'400'000),
       FocusSession{SessionKind::focus, "Write", now - kMinute, now - kMinute + 14'400'000, 2}, std::nullopt},
      {"a label with control characters", session_json("break", now - kMinute, now + kMinute, "\\u0007 \\t"),
       FocusSession{SessionKind::break_, "Break", now - kMinute, now + kMinute, 2}, std::nullopt},
      {"over four hours", session_json("focus", now - kMinute, now - kMinute + 14'400'001), std::nullopt,
       std::nullopt},
      {"starts in the future", session_json("focus", now + 1'000, now + 25 * kMinute), std::nullopt, std::nullopt},
      {"ends before it starts", session_json("focus", now - kMinute, now - 2 * kMinute), std::nullopt, std::nullopt},
      {"ran out an hour ago", session_json("focus", now - 85 * kMinute, now - 60 * kMinute), std::nullopt,
       FocusRecord{"Write", now - 85 * kMinute, now - 60 * kMinute, 25 * kMinute, true, 2}},
      {"a break that ran out", session_json("break", now - 85 * kMinute, now - 60 * kMinute), std::nullopt,
       std::nullopt},
      {"huge numbers", R"({"kind":"focus","label":"x","started_at":1e300,"ends_at":2})", std::nullopt, std::nullopt},
      {"key given twice",
       R"({"kind":"focus","kind":"focus","label":"x","started_at":1773046200000,"ends_at":1773047400000})",
       std::nullopt, std::nullopt},
      {"not JSON", "\x01\x02", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FocusWorld world;
    write_test_file(world.session_file(), c.file);
    world.start();
    EXPECT_EQ(world.coach->current_focus_session(), c.resumed) << c.name;
    const DayUsage today = world.coach->history().read_today_usage();
    if (c.recorded) {
      ASSERT_EQ(today.sessions.size(), 1u) << c.name;
      // The record ends at the stored end, 60 minutes ago, and not at the time of the restart.
      EXPECT_EQ(today.sessions[0], *c.recorded) << c.name;
    } else {
      EXPECT_TRUE(today.sessions.empty()) << c.name;
    }
    std::optional<Activity> card = world.card(kFocusCardId);
    EXPECT_EQ(card.has_value(), c.resumed.has_value()) << c.name;
    if (c.resumed) {
      // Resuming saves nothing, so even the case whose label is cleaned keeps the raw label on
      // disk.
      EXPECT_EQ(read_test_file(world.session_file()), c.file) << c.name << ": the file stays as it was";
      EXPECT_EQ(card->started_at, c.resumed->started_at) << c.name;
      if (c.resumed->kind == SessionKind::focus) {
        EXPECT_EQ(card->subtitle, "Focus session \xC2\xB7 2 distractions") << c.name;
        EXPECT_EQ(world.coach->last_label(), c.resumed->label) << c.name;
      }
    } else {
      // A file that is not resumed must go, or a session that ran out would be recorded again at
      // the next start-up.
      EXPECT_FALSE(std::filesystem::exists(world.session_file())) << c.name;
    }
  }
}

TEST(FocusCard, SubtitleFollowsTheDistractionCount) {
  struct Case {
    SessionKind kind;
    std::uint32_t distractions;
    const char* subtitle;
    const char* icon;
    std::vector<std::string> buttons;
  };
  // The focus rows cover the three wordings: none, singular and plural. A break shows a single
  // button and no count.
  const Case cases[] = {
      {SessionKind::focus, 0, "Focus session \xC2\xB7 stay on task", "builtin:focus", {"extend +5 min", "end End"}},
      {SessionKind::focus, 1, "Focus session \xC2\xB7 1 distraction", "builtin:focus", {"extend +5 min", "end End"}},
      {SessionKind::focus, 2, "Focus session \xC2\xB7 2 distractions", "builtin:focus", {"extend +5 min", "end End"}},
      {SessionKind::break_, 0, "Stretch, drink some water", "\xE2\x98\x95", {"end Skip break"}},
  };
  for (const Case& c : cases) {
    ActivityInput card = build_focus_card(FocusSession{c.kind, "Label", 10, 20, c.distractions});
    EXPECT_EQ(card.subtitle, c.subtitle);
    EXPECT_EQ(card.icon, c.icon);
    EXPECT_EQ(card.template_, ActivityTemplate::countdown);
    EXPECT_EQ(card.started_at, 10u);
    EXPECT_EQ(card.ends_at, 20u);
    std::vector<std::string> buttons;
    for (const Action& action : *card.actions) {
      EXPECT_FALSE(action.dismiss);
      buttons.push_back(action.id + " " + action.label);
    }
    EXPECT_EQ(buttons, c.buttons);
  }
}

TEST(FocusCoach, PhoneNotificationsAreHeldOnlyDuringFocus) {
  FocusWorld world;
  EXPECT_FALSE(world.coach->note_phone_during_focus("pivra.phone.n.1", "Chat")) << "nothing runs";
  ASSERT_TRUE(world.coach->start_focus_session({.kind = SessionKind::break_}));
  // A notification let through must not be remembered, or the same id would be missing from the
  // tally once focus runs.
  EXPECT_FALSE(world.coach->note_phone_during_focus("pivra.phone.n.1", "Chat")) << "a break";
  ASSERT_TRUE(world.coach->start_focus_session({}));
  EXPECT_TRUE(world.coach->note_phone_during_focus("pivra.phone.n.1", " Chat "));
  EXPECT_TRUE(world.coach->note_phone_during_focus("pivra.phone.n.1", "Chat")) << "an update is held, not counted";
  EXPECT_TRUE(world.coach->note_phone_during_focus("pivra.phone.n.2", "Chat"));
  EXPECT_TRUE(world.coach->note_phone_during_focus("pivra.phone.n.3", "  "));
  world.change_focus_settings([](FocusSettings& focus) { focus.quiet_phone = false; });
  EXPECT_FALSE(world.coach->note_phone_during_focus("pivra.phone.n.4", "Chat")) << "quiet_phone off";

  const PhoneTally tally = world.coach->take_phone_tally();
  // " Chat " is trimmed and joins "Chat": n.1 and n.2 make 2, the repeat of n.1 adds nothing, and
  // the blank name of n.3 falls under "Phone". n.4 came with the setting off and is in neither
  // count.
  EXPECT_EQ(tally.per_app, (std::map<std::string, std::uint32_t>{{"Chat", 2}, {"Phone", 1}}));
  EXPECT_EQ(tally.counted.size(), 3u);
  EXPECT_EQ(world.coach->take_phone_tally(), PhoneTally{}) << "taking empties it";
}

TEST(FocusCoach, ACalendarBlockIsClaimedOnceForADay) {
  FocusWorld world;
  const std::uint64_t start = kMonday10am;
  // Ages are measured from the block's start, not from the moment of the first claim.
  EXPECT_TRUE(world.coach->claim_calendar_focus_start("feed/uid/1", start, start + 10'000));
  EXPECT_FALSE(world.coach->claim_calendar_focus_start("feed/uid/1", start, start + 25'000));
  EXPECT_TRUE(world.coach->claim_calendar_focus_start("feed/uid/2", start, start + 25'000));
  // One millisecond short of a day the claim still holds; at 86,400,000 ms it is erased and can be
  // made again.
  EXPECT_FALSE(world.coach->claim_calendar_focus_start("feed/uid/1", start, start + 86'399'999));
  EXPECT_TRUE(world.coach->claim_calendar_focus_start("feed/uid/1", start, start + 86'400'000))
      << "forgotten a day after it started";
}

// A stop that overtakes a start's late write must not bring the session back
// at the next start-up: writes are numbered and an older one is skipped.
TEST(FocusSessionFile, AnOlderChangeNeverOverwritesANewerOne) {
  TempFolder folder;
  FocusSessionFile file(folder / "usage" / "focus-session.json");
  const FocusSession running{SessionKind::focus, "Write", 1, 2, 0};
  // The newer change comes first and holds no session, so number 1 must be ignored and leave no
  // file, while number 3 is written as usual.
  file.save(SessionChange{2, std::nullopt});
  file.save(SessionChange{1, running});
  EXPECT_FALSE(std::filesystem::exists(file.path()));
  file.save(SessionChange{3, running});
  EXPECT_EQ(file.read(), running);
  EXPECT_EQ(read_test_file(file.path()), R"({"kind":"focus","label":"Write","started_at":1,"ends_at":2,"distractions":0})");
}

// The stop lands after the start has put its session in the slot but before
// the start has written the file and the card (the store's change hook runs
// while the start removes an old nudge card).
TEST(FocusCoach, AStopInsideAStartLeavesNoSessionBehind) {
  FocusWorld world;
  ActivityInput nudge;
  nudge.id = std::string(kNudgeCardId);
  nudge.source = "pivra.focus";
  nudge.title = "Youtube can wait";
  // Put in before the hook is set, so the hook first runs for changes made by the start.
  ASSERT_TRUE(world.store->upsert(nudge, false));
  bool stopped = false;
  world.store->set_change_hook([&](const std::vector<Activity>&) {
    // Waits until the nudge is gone, the point inside the start where the slot is filled and the
    // session lock released. The flag is set before the stop, because the stop changes the store
    // too and can run this hook again.
    if (stopped || world.card(kNudgeCardId)) return;
    stopped = true;
    world.coach->stop_focus_session();
  });
  // The start itself still succeeds: its change has a lower number than the stop's, so only its
  // late publication is skipped.
  ASSERT_TRUE(world.coach->start_focus_session({.label = "Race"}));
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(world.coach->current_focus_session());
  EXPECT_FALSE(std::filesystem::exists(world.session_file())) << "it would come back at the next start";
  EXPECT_FALSE(world.card(kFocusCardId));
  // A restart reads the session file again, so anything the start had left on disk would show up
  // here.
  world.start();
  EXPECT_FALSE(world.coach->current_focus_session());
}

} // namespace
} // namespace pivra
