/*
 * Tests expiry at three levels: the deadline computed for one activity, a single pass over a
 * store, and the loop on its own thread. Time comes from a fake clock that starts at 1000 ms, so
 * deadlines are exact numbers and nothing waits for real seconds to pass. The pass tests compare
 * the stored activity and the events a receiver drains; the loop tests learn of changes through
 * the store's change hook, since those happen on another thread.
 */
#include "app/store/expiry_task.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>

#include "app/store/store_test_support.h"

namespace pivra {
namespace {

using test::drain;
using test::FakeClock;
using test::HookRecorder;
using test::ids_of;
using test::input;

// Leaves the other fields as the input helper sets them, so a test changes only what it is about.
ActivityInput countdown(std::string id, std::uint64_t ends_at) {
  ActivityInput in = input(std::move(id));
  in.template_ = ActivityTemplate::countdown;
  in.ends_at = ends_at;
  return in;
}

TEST(ExpiryDeadline, EarlierOfExpiryAndRunningCountdownEnd) {
  struct Case {
    // Printed when a check fails, since the cases share the same assertion lines.
    const char* name;
    std::function<void(Activity&)> setup;
    std::optional<std::uint64_t> deadline;
  };
  const Case cases[] = {
      {"nothing set", [](Activity&) {}, std::nullopt},
      {"expiry only", [](Activity& a) { a.expires_at = 50; }, 50},
      {"running countdown end", [](Activity& a) {
         // The state is not set here, so the case also relies on a new Activity being active.
         a.template_ = ActivityTemplate::countdown;
         a.ends_at = 40;
       }, 40},
      {"end earlier than expiry", [](Activity& a) {
         a.template_ = ActivityTemplate::countdown;
         a.ends_at = 40;
         a.expires_at = 90;
       }, 40},
      {"expiry earlier than end", [](Activity& a) {
         // Mirrors the case above with the two times swapped, so that always preferring ends_at
         // would fail.
         a.template_ = ActivityTemplate::countdown;
         a.ends_at = 90;
         a.expires_at = 40;
       }, 40},
      {"end of a countdown that is not active does not count", [](Activity& a) {
         // With the state no longer active the end is ignored, and there is no expiry to fall back
         // on.
         a.template_ = ActivityTemplate::countdown;
         a.state = ActivityState::warning;
         a.ends_at = 40;
       }, std::nullopt},
      {"end of a non-countdown does not count", [](Activity& a) { a.ends_at = 40; }, std::nullopt},
  };
  for (const auto& c : cases) {
    Activity a;
    c.setup(a);
    EXPECT_EQ(activity_deadline(a), c.deadline) << c.name;
  }
}

// Each case starts from a countdown written at 1000 and runs one pass at 3000. The expectation is
// a change applied to the activity as the store first returned it, so fields a case does not
// mention must come through the pass unchanged.
TEST(ExpiryPass, ConvertsEndedCountdownsAndRemovesExpiredOnes) {
  struct Case {
    const char* name;
    std::function<void(ActivityInput&)> setup;  // on a countdown ending at 2000
    // Expected result at now = 3000: nullopt means removed as expired.
    std::optional<std::function<void(Activity&)>> expect;
  };
  using P = ActivityPriority;
  const Case cases[] = {
      {"ended countdown without subtitle", [](ActivityInput&) {},
       [](Activity& a) {
         a.template_ = ActivityTemplate::alert;
         a.state = ActivityState::success;
         a.priority = P::high;
         a.subtitle = "Time's up";
         a.expires_at = 3000 + 20000;
         a.updated_at = 3000;
       }},
      {"urgent stays urgent, subtitle kept", [](ActivityInput& in) {
         in.priority = P::urgent;
         in.subtitle = "Tea";
       },
       [](Activity& a) {
         // Priority and subtitle are not listed: both must stay as they were written.
         a.template_ = ActivityTemplate::alert;
         a.state = ActivityState::success;
         a.expires_at = 23000;
         a.updated_at = 3000;
       }},
      {"low becomes high, empty subtitle kept", [](ActivityInput& in) {
         in.priority = P::low;
         in.subtitle = "";
       },
       [](Activity& a) {
         a.template_ = ActivityTemplate::alert;
         a.state = ActivityState::success;
         a.priority = P::high;
         a.expires_at = 23000;
         a.updated_at = 3000;
       }},
      {"countdown that is not active is not converted",
       [](ActivityInput& in) { in.state = ActivityState::warning; }, [](Activity&) {}},
      {"end not reached yet", [](ActivityInput& in) { in.ends_at = 3001; }, [](Activity&) {}},
      {"end exactly now converts", [](ActivityInput& in) { in.ends_at = 3000; },
       [](Activity& a) {
         a.template_ = ActivityTemplate::alert;
         a.state = ActivityState::success;
         a.priority = P::high;
         a.subtitle = "Time's up";
         a.expires_at = 23000;
         a.updated_at = 3000;
       }},
      {"expiry and end both due: removed, not converted", [](ActivityInput& in) { in.ttl = 1; },
       std::nullopt},
  };
  for (const auto& c : cases) {
    FakeClock clock;  // at 1000
    ActivityStore store(clock.clock());
    ActivityInput in = countdown("timer", 2000);
    c.setup(in);
    auto written = store.upsert(in, false);
    ASSERT_TRUE(written.ok()) << c.name;
    // Subscribing after the write keeps the creation event out, so the drained events come from
    // the pass alone.
    auto receiver = store.subscribe();
    clock.set(3000);
    run_expiry_pass(store);

    // A ttl of 1 second written at 1000 expires at 2000, the same time as the countdown's end. By
    // 3000 both are due, and the single removal event shows that no conversion was published
    // before it.
    if (!c.expect) {
      EXPECT_FALSE(store.get("timer")) << c.name;
      const std::vector<ServerEvent> removed{ActivityRemoved{"timer", RemovalReason::expired}};
      EXPECT_EQ(drain(receiver), removed) << c.name;
      continue;
    }
    // The activity returned by the write carries the fields the store filled in itself, so the
    // test need not know them.
    Activity expected = *written;
    (*c.expect)(expected);
    EXPECT_EQ(*store.get("timer"), expected) << c.name;
    auto events = drain(receiver);
    // A case that changes nothing must also publish nothing, so an unneeded update event fails
    // here even when the stored activity is right.
    if (expected == *written) {
      EXPECT_TRUE(events.empty()) << c.name;
    } else {
      EXPECT_EQ(events, std::vector<ServerEvent>{ActivityUpdated{expected}}) << c.name;
    }
  }
}

TEST(ExpiryPass, PublishesRemovalsBeforeConversionsInOneBatch) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  ActivityInput expiring = input("gone");
  expiring.ttl = 1;
  // Written first and due at 1500, ahead of the other's expiry at 2000. Neither its place nor its
  // earlier time may put its update before the removal.
  ASSERT_TRUE(store.upsert(countdown("timer", 1500), false).ok());
  ASSERT_TRUE(store.upsert(expiring, false).ok());
  // Installed after both writes, so the count covers the passes only. Two events with one call
  // show that they went out as a single batch.
  HookRecorder hook;
  store.set_change_hook(hook.hook());
  auto receiver = store.subscribe();
  clock.set(2000);
  run_expiry_pass(store);

  auto events = drain(receiver);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], ServerEvent(ActivityRemoved{"gone", RemovalReason::expired}));
  EXPECT_EQ(std::get<ActivityUpdated>(events[1]).activity.template_, ActivityTemplate::alert);
  EXPECT_EQ(hook.calls(), 1u);

  // The alert made by the first pass expires at 2000 + 20000 = 22000, so at 2000 it is left alone.
  run_expiry_pass(store);  // nothing due: nothing published
  EXPECT_TRUE(drain(receiver).empty());
  EXPECT_EQ(hook.calls(), 1u);
}

// The loop on its thread, driven by the fake clock: moving the clock and
// nudging the task makes the deadline due at once.
class ExpiryLoop : public ::testing::Test {
 protected:
  // The hook is in place before a test starts its task, so no change made by the task goes
  // unrecorded. It can run on the task's thread while the test waits, hence the lock around the
  // lists.
  void SetUp() override {
    store_ = std::make_shared<ActivityStore>(clock_.clock());
    store_->set_change_hook([this](const std::vector<Activity>& list) {
      std::lock_guard lock(mutex_);
      lists_.push_back(ids_of(list));
      changed_.notify_all();
    });
  }

  // Waits until the hook received a list equal to `ids` (a safety limit only
  // keeps a broken build from hanging).
  bool hook_saw(const std::vector<std::string>& ids) {
    // Only the latest list is compared, so lists in between do not matter. Having no list yet is
    // not the same as an empty one: waiting for no ids needs a real publication of an empty store.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return !lists_.empty() && lists_.back() == ids; });
  }

  void advance_to(std::uint64_t ms) {
    // The clock must move before the notify. The other way round, the task could recompute with
    // the old time and go back to sleep for the whole remaining wait.
    clock_.set(ms);
    store_->wake().notify();
  }

  // Declared before the store that reads it, and so destroyed after it. The task is a local of
  // each test, so its thread is joined before these members go away.
  FakeClock clock_;
  std::shared_ptr<ActivityStore> store_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> lists_;
};

TEST_F(ExpiryLoop, ActivityWithTtlIsRemovedWhenItsTimeComes) {
  ExpiryTask task(store_);
  // Subscribed before the write, so the first drained event belongs to the write and the second to
  // the removal.
  auto receiver = store_->subscribe();
  ActivityInput in = input("short");
  in.ttl = 5;
  ASSERT_TRUE(store_->upsert(in, false).ok());
  ASSERT_TRUE(hook_saw({"short"}));

  // The ttl is in seconds and the expiry in milliseconds: written at 1000 with a ttl of 5, the
  // activity is due at 6000.
  advance_to(1000 + 5000);
  ASSERT_TRUE(hook_saw({}));
  auto events = drain(receiver);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], ServerEvent(ActivityRemoved{"short", RemovalReason::expired}));
}

TEST_F(ExpiryLoop, CountdownBecomesAlertThenLeavesTwentySecondsLater) {
  ExpiryTask task(store_);
  ASSERT_TRUE(store_->upsert(countdown("tea", 4000), false).ok());
  advance_to(4000);
  {
    std::unique_lock lock(mutex_);
    // The list of ids is the same before and after the conversion, so hook_saw could not tell them
    // apart. The condition looks at the stored template instead.
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      auto tea = store_->get("tea");
      return tea && tea->template_ == ActivityTemplate::alert;
    }));
  }
  // The conversion ran at 4000 and the alert stays for 20000 ms. Moving the clock to exactly 24000
  // is enough, because an expiry equal to the current time counts as due.
  EXPECT_EQ(store_->get("tea")->expires_at, 24000u);
  advance_to(24000);
  ASSERT_TRUE(hook_saw({}));
}

TEST_F(ExpiryLoop, CountdownWrittenAlreadyEndedIsConvertedRightAway) {
  ExpiryTask task(store_);
  // The end at 10 lies before the clock's 1000, so the computed wait is 0 and a pass follows
  // without the clock being moved. The alert's expiry counts from the conversion, at 21000, so it
  // is still stored when the test looks.
  ASSERT_TRUE(store_->upsert(countdown("late", 10), false).ok());
  std::unique_lock lock(mutex_);
  ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] {
    auto late = store_->get("late");
    return late && late->template_ == ActivityTemplate::alert;
  }));
}

} // namespace
} // namespace pivra
