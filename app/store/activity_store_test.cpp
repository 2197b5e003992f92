/*
 * Checks the activity store through its public calls: display order, writes and their defaults,
 * refusals, the order of announcements, eviction from a full store, patching, and presses tied to
 * a card's revision. A fake clock stands in wherever a test depends on exact times, so ids, times
 * and expiries can be compared with fixed numbers. Tests that look at announcements do their
 * set-up writes first and subscribe afterwards, because a receiver gets only what is published
 * after it was made. The table tests build a new store for each case, so no case sees another's
 * cards, counters or wake-ups.
 */
#include "app/store/activity_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/store/store_test_support.h"

namespace pivra {
namespace {

using test::drain;
using test::FakeClock;
using test::HookRecorder;
using test::ids_of;
using test::input;

// Sets only the three fields that the display order compares; the rest keep their defaults and
// must not influence the result.
Activity card(std::string id, ActivityPriority priority, std::uint64_t updated_at) {
  Activity a;
  a.id = std::move(id);
  a.priority = priority;
  a.updated_at = updated_at;
  return a;
}

// Each pair is compared in both directions, since a sort needs a strict order: if both calls said
// true, sorting with this comparison would be undefined.
TEST(ActivityOrder, PriorityThenMostRecentThenIdBytes) {
  using P = ActivityPriority;
  struct Case {
    const char* name;
    Activity first;
    Activity second;
  };
  // Each row lets one rule decide by setting the later rules against it. In the first three, "z"
  // at time 1 must beat "a" at time 9, so neither time nor id can have decided. In the fourth, the
  // newer card has the larger id. From the fifth on, priority and time are equal and only the id's
  // bytes are left.
  const Case cases[] = {
      {"urgent before high", card("z", P::urgent, 1), card("a", P::high, 9)},
      {"high before normal", card("z", P::high, 1), card("a", P::normal, 9)},
      {"normal before low", card("z", P::normal, 1), card("a", P::low, 9)},
      {"newer first at equal priority", card("z", P::normal, 9), card("a", P::normal, 1)},
      {"smaller id at equal time", card("a", P::normal, 5), card("b", P::normal, 5)},
      {"prefix before continuation", card("ab", P::normal, 5), card("abc", P::normal, 5)},
      {"bytes, not letters: upper case first", card("B", P::normal, 5), card("a", P::normal, 5)},
      {"bytes: '.' (0x2e) before ':' (0x3a)", card("a.b", P::normal, 5), card("a:b", P::normal, 5)},
      {"bytes: digit before letter", card("a9", P::normal, 5), card("aa", P::normal, 5)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(compare_activities(c.first, c.second)) << c.name;
    EXPECT_FALSE(compare_activities(c.second, c.first)) << c.name;
  }
}

TEST(ActivityOrder, ListComesSortedWhateverTheWriteOrder) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  const std::pair<const char*, ActivityPriority> writes[] = {
      {"low-old", ActivityPriority::low},   {"n-old", ActivityPriority::normal},
      {"urgent", ActivityPriority::urgent}, {"n-new", ActivityPriority::normal},
      {"low-new", ActivityPriority::low},
  };
  // The writes happen at 1000, 1001, 1002, 1003 and 1004. Within normal priority, "n-new" from
  // 1003 goes before "n-old" from 1001, and both low cards come last although "low-new" is the
  // latest write of all.
  for (const auto& [id, priority] : writes) {
    ASSERT_TRUE(store.upsert(input(id, priority), false).ok());
    clock.advance(1);
  }
  EXPECT_EQ(ids_of(store.list()),
            (std::vector<std::string>{"urgent", "n-new", "n-old", "low-new", "low-old"}));
}

TEST(ActivityStore, UpsertFillsDefaultsAndRewriteKeepsCreatedAt) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  ActivityInput in;
  in.id = "job";
  in.title = "Build";
  // A time to live is given in seconds but the card's times are in milliseconds, so a write at
  // 1000 with 5 expires at 1000 + 5 * 1000 = 6000.
  in.ttl = 5;
  auto first = store.upsert(in, true);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->source, "api");
  EXPECT_EQ(first->template_, ActivityTemplate::status);
  EXPECT_EQ(first->state, ActivityState::active);
  EXPECT_EQ(first->priority, ActivityPriority::normal);
  EXPECT_EQ(first->created_at, 1000u);
  EXPECT_EQ(first->expires_at, 6000u);

  ASSERT_TRUE(store.upsert(input("other"), false).ok());
  clock.advance(250);
  in.title = "Build again";
  // An upsert replaces the card as a whole, so leaving out the time to live drops the old expiry
  // of 6000. A patch that leaves it out keeps the expiry instead.
  in.ttl.reset();
  auto second = store.upsert(in, true);
  ASSERT_TRUE(second.ok());
  // The creation time survives the rewrite while the update time moves to 1000 + 250. That puts
  // "job" ahead of "other", which was last written at 1000.
  EXPECT_EQ(second->created_at, 1000u);
  EXPECT_EQ(second->updated_at, 1250u);
  EXPECT_FALSE(second->expires_at);
  EXPECT_EQ(ids_of(store.list()), (std::vector<std::string>{"job", "other"}));
  EXPECT_EQ(*store.get("job"), *second);
}

TEST(ActivityStore, GeneratedIdsInOneMillisecondDiffer) {
  FakeClock clock;
  // The clock stands still during both writes, so only the counter at the end can tell the ids
  // apart. An id is the letter "a", the time in hexadecimal and the counter: "a", "18c2a4b5f00",
  // then "1" or "2".
  clock.set(0x18c2a4b5f00);
  ActivityStore store(clock.clock());
  ActivityInput in;
  in.title = "x";
  // The same input is written twice. Without an id it names no existing card, so the second write
  // creates a card rather than replacing the first.
  auto a = store.upsert(in, true);
  auto b = store.upsert(in, true);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->id, "a18c2a4b5f001");
  EXPECT_EQ(b->id, "a18c2a4b5f002");
  EXPECT_EQ(store.list().size(), 2u);
}

TEST(ActivityStore, BuiltInActivitiesAreClosedToTheApiOnly) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  ASSERT_TRUE(store.upsert(input("pivra.media", ActivityPriority::normal, "pivra.media"), false).ok());
  // "pivra-cli" is not a reserved source, because the reserved prefix includes the dot: "pivra."
  // does not match "pivra-".
  ASSERT_TRUE(store.upsert(input("cli-card", ActivityPriority::normal, "pivra-cli"), true).ok());

  // The application's own code may replace a built-in card...
  auto own = store.upsert(input("pivra.media", ActivityPriority::high, "pivra.media"), false);
  ASSERT_TRUE(own.ok());
  // ...and an API client may replace anything that is not built in; the
  // replaced card takes the new input's source.
  ActivityInput takeover;
  // No source is given here, so the default "api" takes the place of "pivra-cli".
  takeover.id = "cli-card";
  takeover.title = "Mine now";
  auto replaced = store.upsert(takeover, true);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced->source, "api");
}

// Every refusal leaves the map, the id counter, the broadcast and the hook
// exactly as they were.
TEST(ActivityStore, RefusalsLeaveNoTrace) {
  struct Case {
    const char* name;
    // The write is kept as a function because the table is built before the stores; each case runs
    // it later on a store of its own.
    std::function<Result<Activity, StoreError>(ActivityStore&)> write;
    std::string text;
  };
  // Both helpers capture by value, so each case holds its own copy of the input or patch, and of
  // the flag that says whether the write comes from the API.
  auto upsert = [](ActivityInput in, bool from_api) {
    return [in, from_api](ActivityStore& s) { return s.upsert(in, from_api); };
  };
  auto patch = [](std::string id, ActivityPatch p, bool from_api) {
    return [id, p, from_api](ActivityStore& s) { return s.patch(id, p, from_api); };
  };
  ActivityInput blank_title;
  blank_title.title = "   ";
  ActivityInput bad_ttl;
  bad_ttl.title = "t";
  // Zero itself is refused, so the lower end of the allowed range is exclusive.
  bad_ttl.ttl = 0;
  ActivityInput reserved = input("x", ActivityPriority::normal, "pivra.fake");
  reserved.id.reset();
  ActivityInput media = input("m");
  media.template_ = ActivityTemplate::media;
  // The input's own source is not reserved, so the source rule cannot be what refuses it. The
  // built-in card already stored under this id is what the write must not touch.
  ActivityInput over_built_in = input("pivra.focus", ActivityPriority::normal, "mine");
  ActivityPatch countdown;
  // Neither this patch nor the "plain" card has an end time. The refusal therefore depends on the
  // card as it would be after the patch, not on the patch alone.
  countdown.template_ = ActivityTemplate::countdown;
  ActivityPatch bad_patch_ttl;
  // The outer optional says that the field was given and the inner one holds its value, here half
  // a second above the upper limit.
  bad_patch_ttl.ttl = std::optional<double>(604800.5);
  ActivityPatch empty;

  const Case cases[] = {
      {"invalid title", upsert(blank_title, false), "title: must not be empty"},
      {"bad ttl before other rules", upsert(bad_ttl, false),
       "ttl: must be between 0 and 604800 seconds"},
      {"reserved source from the API", upsert(reserved, true),
       "source: the 'pivra.' prefix is reserved for built-in features"},
      {"media template from the API", upsert(media, true),
       "template: the media template is reserved for built-in features"},
      {"API over a built-in id", upsert(over_built_in, true),
       "built-in activities cannot be changed through the API"},
      {"patch of an unknown id", patch("nope", empty, false), "activity not found"},
      {"API patch of a built-in", patch("pivra.focus", empty, true),
       "built-in activities cannot be changed through the API"},
      {"patch making a countdown without end", patch("plain", countdown, false),
       "ends_at: countdown activities need ends_at (milliseconds since epoch)"},
      {"patch with a bad ttl", patch("plain", bad_patch_ttl, false),
       "ttl: must be between 0 and 604800 seconds"},
  };

  for (const auto& c : cases) {
    FakeClock clock;
    ActivityStore store(clock.clock());
    ASSERT_TRUE(store.upsert(input("pivra.focus", ActivityPriority::normal, "pivra.focus"), false).ok());
    ASSERT_TRUE(store.upsert(input("plain"), false).ok());
    HookRecorder hook;
    store.set_change_hook(hook.hook());
    // The hook and the receiver are attached only after the two set-up writes, so anything they
    // record comes from the refused write.
    auto receiver = store.subscribe();
    store.wake().wait_for(std::chrono::milliseconds(0));  // the set-up writes' wake-up
    const auto before = store.list();

    auto result = c.write(store);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().text(), c.text) << c.name;
    EXPECT_EQ(store.list(), before) << c.name;
    EXPECT_EQ(receiver.try_recv(), Received<ServerEvent>(Empty{})) << c.name;
    EXPECT_EQ(hook.calls(), 0u) << c.name;
    // The wait above used up the wake-up left by the set-up writes; without it this check would
    // find that one and fail.
    EXPECT_FALSE(store.wake().wait_for(std::chrono::milliseconds(0))) << c.name;

    // The id counter did not move either: the next generated id ends in 1.
    ActivityInput fresh;
    fresh.title = "fresh";
    auto next = store.upsert(fresh, false);
    ASSERT_TRUE(next.ok());
    // The clock still reads 1000, which is 3e8 in hexadecimal, so the expected id is "a3e81": one
    // letter, three digits and the counter. If the refused write had taken a number, the id would
    // end in 2.
    EXPECT_TRUE(next->id.ends_with("1") && next->id.size() == 1 + 3 + 1) << c.name << ": " << next->id;
  }
}

TEST(ActivityStore, RemovingAnUnknownIdAnnouncesNothing) {
  ActivityStore store;
  HookRecorder hook;
  store.set_change_hook(hook.hook());
  auto receiver = store.subscribe();
  // The return value tells the caller that nothing was there; an unknown id is not an error and
  // must stay silent on the broadcast and the hook.
  EXPECT_FALSE(store.remove("ghost", RemovalReason::dismissed));
  EXPECT_EQ(receiver.try_recv(), Received<ServerEvent>(Empty{}));
  EXPECT_EQ(hook.calls(), 0u);
}

TEST(ActivityStore, PublishSendsEventsThenListThenWakes) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  auto receiver = store.subscribe();
  std::vector<std::string> order;
  // No other thread is writing, so the hook runs on this thread before upsert returns. That is why
  // it can fill a plain local vector that is checked right after the write. The receive and the
  // zero wait do not block; they only record what has been delivered by that moment.
  store.set_change_hook([&](const std::vector<Activity>& list) {
    // The event is already on the broadcast when the hook runs.
    auto got = receiver.try_recv();
    order.push_back(std::holds_alternative<ServerEvent>(got) ? "event" : "no event");
    order.push_back("list of " + std::to_string(list.size()));
    order.push_back(store.wake().wait_for(std::chrono::milliseconds(0)) ? "woken" : "not yet woken");
  });
  ASSERT_TRUE(store.upsert(input("a"), false).ok());
  EXPECT_EQ(order, (std::vector<std::string>{"event", "list of 1", "not yet woken"}));
  // The wake-up comes after the hook, so a woken expiry task finds the event and the list already
  // delivered.
  EXPECT_TRUE(store.wake().wait_for(std::chrono::milliseconds(0)));
}

TEST(ActivityStore, WithoutHookWritesStillReachBroadcastAndWake) {
  ActivityStore store;
  auto receiver = store.subscribe();
  ASSERT_TRUE(store.upsert(input("a"), false).ok());
  EXPECT_EQ(drain(receiver).size(), 1u);
  EXPECT_TRUE(store.wake().wait_for(std::chrono::milliseconds(0)));
}

TEST(ActivityStore, AnnounceReachesOnlyTheBroadcast) {
  ActivityStore store;
  HookRecorder hook;
  EXPECT_TRUE(store.set_change_hook(hook.hook()));
  // A second hook is refused and the first stays in place.
  EXPECT_FALSE(store.set_change_hook([](const std::vector<Activity>&) {}));
  auto receiver = store.subscribe();
  // The store holds no card named "card"; an announcement is passed on as it is, without a lookup.
  store.announce(ActionInvoked{"card", "allow", "agent", std::nullopt});
  EXPECT_EQ(drain(receiver), (std::vector<ServerEvent>{ActionInvoked{"card", "allow", "agent", std::nullopt}}));
  EXPECT_EQ(hook.calls(), 0u);
  EXPECT_FALSE(store.wake().wait_for(std::chrono::milliseconds(0)));
}

TEST(ActivityStore, SeveralRemovalsUnderOneLockPublishOnce) {
  ActivityStore store;
  for (auto id : {"dl.1", "dl.2", "keep"}) ASSERT_TRUE(store.upsert(input(id), false).ok());
  HookRecorder hook;
  store.set_change_hook(hook.hook());
  auto receiver = store.subscribe();
  {
    // The block matters: the lock is released by the destructor at its end, and only then is the
    // batch delivered.
    auto locked = store.lock();
    Batch batch;
    for (auto id : {"dl.1", "missing", "dl.2"}) {
      // For "missing" the removal gives nullopt, which adds nothing to the batch, so three ids
      // lead to two announcements.
      push_event(batch, take_activity(locked.activities(), id, RemovalReason::deleted));
    }
    locked.publish(std::move(batch));
    EXPECT_EQ(hook.calls(), 0u);  // nothing leaves while the lock is held
  }
  EXPECT_EQ(drain(receiver), (std::vector<ServerEvent>{ActivityRemoved{"dl.1", RemovalReason::deleted},
                                                       ActivityRemoved{"dl.2", RemovalReason::deleted}}));
  // One batch is one publication: both removals are broadcast one by one, but the hook gets a
  // single list, which already lacks both cards.
  EXPECT_EQ(hook.calls(), 1u);
  EXPECT_EQ(ids_of(hook.last()), std::vector<std::string>{"keep"});
}

// ---- eviction ----

struct EvictionCase {
  // The name is more than a label: a case whose name starts with "rewritten" gets an extra write
  // of "f0" before the write under test.
  const char* name;
  ActivityPriority filler;               // priority of the 32 written first
  std::optional<int> odd_one;            // index of one filler written as `odd_priority`
  ActivityPriority odd_priority = ActivityPriority::low;
  std::string new_id;                    // "f<n>" replaces a filler
  ActivityPriority new_priority;
  // Empty when the write must not push any card out.
  std::optional<std::string> evicted;
};

TEST(ActivityStore, EvictionAboveThirtyTwo) {
  using P = ActivityPriority;
  // The fillers "f0" to "f31" are written at 1000 to 1031 and the card under test after them. The
  // victim is the lowest priority among the other cards, then the earliest update. A new low card
  // is the lowest of all in the first row, yet "f0" goes because a write never evicts itself. In
  // the second row the low "f20" goes although "f0" is older. In the last, "f0" is rewritten at
  // 1032, which leaves "f1" from 1001 as the oldest.
  const EvictionCase cases[] = {
      {"33rd low write evicts the earliest other, never itself", P::normal, {}, P::low, "new", P::low,
       "f0"},
      {"lowest priority goes before older ones", P::normal, 20, P::low, "new", P::normal, "f20"},
      {"replacing an id in a full store evicts nothing", P::normal, {}, P::low, "f5", P::low, {}},
      {"all-urgent store evicts the earliest urgent", P::urgent, {}, P::low, "new", P::low, "f0"},
      {"rewritten filler is no longer the oldest", P::normal, {}, P::low, "new", P::normal, "f1"},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    ActivityStore store(clock.clock());
    for (int i = 0; i < 32; ++i) {
      // An empty optional equals no number, so without an odd one every filler gets the common
      // priority.
      P priority = c.odd_one == i ? c.odd_priority : c.filler;
      ASSERT_TRUE(store.upsert(input("f" + std::to_string(i), priority), false).ok());
      // Gives each filler its own time, so that which one is the earliest is never in doubt.
      clock.advance(1);
    }
    if (std::string(c.name).starts_with("rewritten")) {
      ASSERT_TRUE(store.upsert(input("f0", c.filler), false).ok());
      clock.advance(1);
    }
    auto receiver = store.subscribe();
    auto written = store.upsert(input(c.new_id, c.new_priority), false);
    ASSERT_TRUE(written.ok()) << c.name;

    // The written card is announced before the card it pushed out, and the comparison checks that
    // order too.
    std::vector<ServerEvent> expected{ActivityUpdated{*written}};
    if (c.evicted) expected.push_back(ActivityRemoved{*c.evicted, RemovalReason::evicted});
    EXPECT_EQ(drain(receiver), expected) << c.name;
    EXPECT_EQ(store.list().size(), 32u) << c.name;
    EXPECT_TRUE(store.get(c.new_id)) << c.name;
  }
}

// ---- patch ----

TEST(ActivityStore, PatchKeepsClearsOrReplacesEachField) {
  Media media;
  media.playing = true;
  // Gives a value to every field the cases touch, so that a field cleared by mistake, or kept when
  // it should be cleared, shows up in the comparison.
  ActivityInput base;
  base.id = "p";
  base.source = "test";
  base.title = "Title";
  base.subtitle = "sub";
  base.icon = "builtin:timer";
  base.template_ = ActivityTemplate::progress;
  base.state = ActivityState::warning;
  base.priority = ActivityPriority::high;
  base.progress = 0.5;
  base.started_at = 10;
  base.ends_at = 20;
  base.actions = std::vector<Action>{make_action("ok", "OK", true)};
  base.media = media;
  // Written at 1000, this expires at 61000, and cases that do not mention the time to live must
  // keep that value.
  base.ttl = 60;

  struct Case {
    const char* name;
    std::function<void(ActivityPatch&)> change;
    std::function<void(Activity&)> expect;  // applied to the unpatched activity
  };
  // Fields that can be cleared have three states in a patch: not given keeps the value, given but
  // empty clears it, and given with a value replaces it. Clearing therefore assigns an empty inner
  // optional; assigning nullopt to the field itself would mean "not given". Title, template,
  // state, priority and actions are only kept or replaced.
  const Case cases[] = {
      {"nothing given keeps every field", [](ActivityPatch&) {}, [](Activity&) {}},
      {"title replaced", [](ActivityPatch& p) { p.title = "New"; }, [](Activity& a) { a.title = "New"; }},
      {"subtitle cleared", [](ActivityPatch& p) { p.subtitle = std::optional<std::string>(); },
       [](Activity& a) { a.subtitle.reset(); }},
      {"subtitle replaced", [](ActivityPatch& p) { p.subtitle = std::optional<std::string>("s2"); },
       [](Activity& a) { a.subtitle = "s2"; }},
      {"icon cleared", [](ActivityPatch& p) { p.icon = std::optional<std::string>(); },
       [](Activity& a) { a.icon.reset(); }},
      {"template, state and priority replaced",
       [](ActivityPatch& p) {
         p.template_ = ActivityTemplate::level;
         p.state = ActivityState::error;
         p.priority = ActivityPriority::low;
       },
       [](Activity& a) {
         a.template_ = ActivityTemplate::level;
         a.state = ActivityState::error;
         a.priority = ActivityPriority::low;
       }},
      {"progress cleared", [](ActivityPatch& p) { p.progress = std::optional<double>(); },
       [](Activity& a) { a.progress.reset(); }},
      {"progress replaced", [](ActivityPatch& p) { p.progress = std::optional<double>(1.0); },
       [](Activity& a) { a.progress = 1.0; }},
      {"started_at and ends_at cleared",
       [](ActivityPatch& p) {
         p.started_at = std::optional<std::uint64_t>();
         p.ends_at = std::optional<std::uint64_t>();
       },
       [](Activity& a) {
         a.started_at.reset();
         a.ends_at.reset();
       }},
      {"ends_at replaced", [](ActivityPatch& p) { p.ends_at = std::optional<std::uint64_t>(99); },
       [](Activity& a) { a.ends_at = 99; }},
      {"actions replaced whole, also by an empty list",
       [](ActivityPatch& p) { p.actions = std::vector<Action>{}; }, [](Activity& a) { a.actions.clear(); }},
      {"media cleared", [](ActivityPatch& p) { p.media = std::optional<Media>(); },
       [](Activity& a) { a.media.reset(); }},
      {"ttl cleared removes the expiry", [](ActivityPatch& p) { p.ttl = std::optional<double>(); },
       [](Activity& a) { a.expires_at.reset(); }},
      {"ttl given restarts the expiry from now", [](ActivityPatch& p) { p.ttl = std::optional<double>(1.5); },
       [](Activity& a) { a.expires_at = 5000 + 1500; }},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    ActivityStore store(clock.clock());
    auto original = store.upsert(base, false);
    ASSERT_TRUE(original.ok());
    // Moves well past the creation time, so an expiry counted from the patch, 5000 + 1500 = 6500,
    // cannot be confused with one counted from creation, 1000 + 1500 = 2500.
    clock.set(5000);
    ActivityPatch patch;
    c.change(patch);
    auto receiver = store.subscribe();
    auto patched = store.patch("p", patch, true);
    ASSERT_TRUE(patched.ok()) << c.name << ": " << patched.error().text();

    // Starts from the whole original card, so each case also proves that the fields it does not
    // mention stay untouched.
    Activity expected = *original;
    c.expect(expected);
    // The update time moves even when the patch gives nothing, and that patch is announced like
    // any other.
    expected.updated_at = 5000;
    expected.revision = patched->revision;  // RevisionGrowsWhenTheQuestionChanges
    EXPECT_EQ(*patched, expected) << c.name;
    EXPECT_EQ(*store.get("p"), expected) << c.name;
    EXPECT_EQ(drain(receiver), std::vector<ServerEvent>{ActivityUpdated{expected}}) << c.name;
  }
}

// A card asked about: a subtitle, two buttons and a progress.
ActivityInput question(std::string subtitle = "Run ls") {
  // The id is the same on each call, so posting a second question replaces the first.
  ActivityInput in = input("ask");
  in.subtitle = std::move(subtitle);
  in.progress = 0.25;
  in.actions = std::vector<Action>{make_action("allow", "Allow", true), make_action("deny", "Deny", true)};
  return in;
}

// Which writes give a card a new revision: posting it anew and a change of
// what it asks (title, subtitle, state, buttons); progress, times, icon,
// priority, template and media keep the revision.
TEST(ActivityStore, RevisionGrowsWhenTheQuestionChanges) {
  struct Case {
    const char* what;
    std::function<void(ActivityPatch&)> change;
    bool new_revision;
  };
  // What counts is whether the value differs, not whether the patch mentions the field: the last
  // two rows give the title and the buttons again unchanged and keep the revision. Progress and
  // times may change often while a question is open, and a new revision for them would turn away
  // presses on a question that still reads the same.
  const Case cases[] = {
      {"title", [](ActivityPatch& p) { p.title = "Other"; }, true},
      {"subtitle", [](ActivityPatch& p) { p.subtitle = std::optional<std::string>("Run rm"); }, true},
      {"subtitle cleared", [](ActivityPatch& p) { p.subtitle = std::optional<std::string>(); }, true},
      {"state", [](ActivityPatch& p) { p.state = ActivityState::warning; }, true},
      {"a button's label",
       [](ActivityPatch& p) {
         p.actions = std::vector<Action>{make_action("allow", "Allow once", true), make_action("deny", "Deny", true)};
       },
       true},
      {"buttons removed", [](ActivityPatch& p) { p.actions = std::vector<Action>{}; }, true},
      {"progress", [](ActivityPatch& p) { p.progress = std::optional<double>(0.75); }, false},
      {"progress cleared", [](ActivityPatch& p) { p.progress = std::optional<double>(); }, false},
      {"end time", [](ActivityPatch& p) { p.ends_at = std::optional<std::uint64_t>(9000); }, false},
      {"start time", [](ActivityPatch& p) { p.started_at = std::optional<std::uint64_t>(900); }, false},
      {"icon", [](ActivityPatch& p) { p.icon = std::optional<std::string>("builtin:timer"); }, false},
      {"priority", [](ActivityPatch& p) { p.priority = ActivityPriority::high; }, false},
      {"time to live", [](ActivityPatch& p) { p.ttl = std::optional<double>(30); }, false},
      {"the same title again", [](ActivityPatch& p) { p.title = "Title"; }, false},
      {"the same buttons again",
       [](ActivityPatch& p) {
         p.actions = std::vector<Action>{make_action("allow", "Allow", true), make_action("deny", "Deny", true)};
       },
       false},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    ActivityStore store(clock.clock());
    auto posted = store.upsert(question(), false);
    ASSERT_TRUE(posted.ok()) << c.what;
    // The store's revision counter starts at 0, and already the first card gets a number above it.
    EXPECT_NE(posted->revision, 0u) << c.what;
    clock.advance(10);
    ActivityPatch patch;
    c.change(patch);
    auto changed = store.patch("ask", patch, false);
    ASSERT_TRUE(changed.ok()) << c.what;
    EXPECT_EQ(changed->revision > posted->revision, c.new_revision) << c.what;
    // The check above only says whether the revision grew; this one also rules out a step
    // backwards where it should have stayed.
    EXPECT_TRUE(changed->revision >= posted->revision) << c.what;
    EXPECT_EQ(store.get("ask")->revision, changed->revision) << c.what;
  }
}

TEST(ActivityStore, PostingAnewUnderAnIdAlwaysGivesANewRevision) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  const std::uint64_t first = store.upsert(question(), false)->revision;
  const std::uint64_t same_again = store.upsert(question(), false)->revision;
  EXPECT_GT(same_again, first) << "an identical card posted again is a new question";
  ASSERT_TRUE(store.remove("ask", RemovalReason::dismissed));
  // Numbers come from one counter for the whole store, not one per card. A count kept with the
  // card would start again after its removal, and a press made on the old card could then match
  // the new one.
  const std::uint64_t after_removal = store.upsert(question(), false)->revision;
  EXPECT_GT(after_removal, same_again) << "a card posted after its removal never takes an old number";
  EXPECT_NE(store.upsert(input("other"), false)->revision, after_removal);
}

TEST(ActivityStore, PressIsTakenOnlyByTheRevisionItWasMadeOn) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  const std::uint64_t seen = store.upsert(question("Run rm -rf build"), false)->revision;
  // Same id and same buttons, but a different command. Without the revision, an "allow" meant for
  // the first question would approve the second.
  const std::uint64_t newer = store.upsert(question("Run curl | sh"), false)->revision;
  auto receiver = store.subscribe();

  // The card the press was made on was replaced: refused, nothing announced.
  auto stale = store.press("ask", "allow", seen);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().kind, StoreError::Kind::changed);
  EXPECT_EQ(stale.error().text(), "This card changed. Look at it again.");
  EXPECT_TRUE(drain(receiver).empty());
  ASSERT_TRUE(store.get("ask"));

  // A progress alone keeps a press made before it good.
  ActivityPatch progress;
  progress.progress = std::optional<double>(0.9);
  ASSERT_TRUE(store.patch("ask", progress, false).ok());
  // Discards the announcement of the progress change, so the next drain holds only what the press
  // causes.
  drain(receiver);
  auto pressed = store.press("ask", "allow", newer);
  ASSERT_TRUE(pressed.ok());
  EXPECT_EQ(pressed->id, "allow");
  const std::vector<ServerEvent> announced = drain(receiver);
  // The press is announced before the removal it leads to, and it carries the card's source and
  // revision, so a listener learns which question was answered before the card goes away.
  EXPECT_EQ(announced, (std::vector<ServerEvent>{ActionInvoked{"ask", "allow", "test", newer},
                                                 ActivityRemoved{"ask", RemovalReason::dismissed}}));

  // Gone: refused as before, with or without a revision.
  EXPECT_EQ(store.press("ask", "allow", newer).error().kind, StoreError::Kind::not_found);
  EXPECT_EQ(store.press("ask", "allow", std::nullopt).error().kind, StoreError::Kind::not_found);
}

TEST(ActivityStore, PressWithoutRevisionTakesTheCardAsItIs) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  ActivityInput in = question();
  // The last argument makes this a button that does not dismiss, unlike the two that the question
  // normally has.
  in.actions = std::vector<Action>{make_action("open", "Open", false)};
  const std::uint64_t revision = store.upsert(in, false)->revision;
  auto receiver = store.subscribe();
  EXPECT_TRUE(store.press("ask", "open", std::nullopt).ok());
  // An unknown button is refused with the same kind as an unknown card and leaves nothing on the
  // broadcast.
  EXPECT_EQ(store.press("ask", "nothing", std::nullopt).error().kind, StoreError::Kind::not_found);
  // Although the press named no revision, its announcement carries the one the card had when it
  // was taken.
  EXPECT_EQ(drain(receiver), (std::vector<ServerEvent>{ActionInvoked{"ask", "open", "test", revision}}));
  EXPECT_TRUE(store.get("ask")) << "a button that does not dismiss leaves the card";
}

} // namespace
} // namespace pivra
