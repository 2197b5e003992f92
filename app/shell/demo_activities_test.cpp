/*
 * Runs the demonstration against a real activity store without waiting, by replacing both its
 * clock and its timer. The timer only queues the callbacks; `tick` moves the clock on and fires
 * the oldest one, and `updates` collects the cards the store broadcast meanwhile. The tests
 * compare that sequence with the script, including its timestamps.
 */
#include "app/shell/demo_activities.h"

#include <deque>

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The store's clock and the demo's timer under the test's control.
struct DemoFixture {
  std::uint64_t now = 1'700'000'000'000;
  // The clock reads `now` through `this`, so the fixture must stay where it was built.
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>([this] { return now; });
  BroadcastReceiver<ServerEvent> events = store->subscribe();
  std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;

  DemoTimer timer() {
    return [this](std::chrono::milliseconds delay, std::function<void()> task) {
      timers.emplace_back(delay, std::move(task));
    };
  }

  // Fires the next timer after moving the clock on; false when none is set.
  bool tick() {
    if (timers.empty()) return false;
    auto [delay, task] = std::move(timers.front());
    // Taken off before the task runs, because the task queues the next step in the same deque.
    timers.pop_front();
    EXPECT_EQ(delay, std::chrono::milliseconds(220));
    // Moved on first, so that the step's writes carry the time at which the timer was due.
    now += static_cast<std::uint64_t>(delay.count());
    task();
    return true;
  }

  // Empties the receiver and keeps only the updated cards; a second call returns just what came
  // since the first.
  std::vector<Activity> updates() {
    std::vector<Activity> out;
    for (;;) {
      Received<ServerEvent> got = events.try_recv();
      auto* event = std::get_if<ServerEvent>(&got);
      if (!event) return out;
      if (auto* updated = std::get_if<ActivityUpdated>(event)) out.push_back(updated->activity);
    }
  }
};

TEST(DemoActivities, CardThenTwentyStepsThenTheSuccessCardInOrder) {
  DemoFixture d;
  const std::uint64_t start = d.now;
  send_demo_activities(d.store, d.timer());
  int fired = 0;
  while (d.tick()) ++fired;
  EXPECT_EQ(fired, 20);

  std::vector<Activity> seen = d.updates();
  // One card, 20 progress steps and the finishing patch.
  ASSERT_EQ(seen.size(), 22u);
  const Activity& first = seen.front();
  EXPECT_EQ(first.id, "demo-1700000000000");
  EXPECT_EQ(first.source, "demo");
  EXPECT_EQ(first.title, "Deploying northwind.example");
  EXPECT_EQ(first.subtitle, "Uploading build artefacts");
  EXPECT_EQ(first.icon, "builtin:rocket");
  EXPECT_EQ(first.template_, ActivityTemplate::progress);
  EXPECT_EQ(first.state, ActivityState::active);
  EXPECT_EQ(first.priority, ActivityPriority::normal);
  EXPECT_EQ(first.progress, 0.0);
  EXPECT_EQ(first.expires_at, start + 60'000);
  EXPECT_TRUE(first.actions.empty());
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(seen[i].progress, static_cast<double>(i) / 20) << i;
    EXPECT_EQ(seen[i].updated_at, start + 220u * i) << i;
  }

  // Written by the same callback as step 20, hence also at 4400 ms; its 12 seconds count from
  // there, not from the start.
  const Activity& done = seen.back();
  EXPECT_EQ(done.id, first.id);
  EXPECT_EQ(done.title, "Deployed northwind.example");
  EXPECT_EQ(done.subtitle, "All checks passed \u00b7 4.4s");
  EXPECT_EQ(done.icon, "builtin:check");
  EXPECT_EQ(done.state, ActivityState::success);
  EXPECT_EQ(done.template_, ActivityTemplate::status);
  EXPECT_EQ(done.progress, std::nullopt);
  EXPECT_EQ(done.expires_at, start + 4400 + 12'000);
  ASSERT_EQ(done.actions.size(), 1u);
  EXPECT_EQ(done.actions[0].id, "open");
  EXPECT_EQ(done.actions[0].label, "Open site");
  EXPECT_TRUE(done.actions[0].dismiss);
  ASSERT_TRUE(done.actions[0].url);
  // `rfind` with position 0 matches only at the start, so this tests the prefix.
  EXPECT_EQ(done.actions[0].url->rfind("https://", 0), 0u);
}

TEST(DemoActivities, ADismissedCardEndsTheRunWithoutTheSuccessCard) {
  DemoFixture d;
  send_demo_activities(d.store, d.timer());
  for (int i = 0; i < 5; ++i) d.tick();
  std::string id = d.store->list().front().id;
  d.store->remove(id, RemovalReason::dismissed);
  EXPECT_TRUE(d.tick());   // the sixth step finds the card gone
  EXPECT_FALSE(d.tick());  // and nothing more is scheduled
  EXPECT_TRUE(d.store->list().empty());
  EXPECT_EQ(d.updates().size(), 6u);  // the card and five steps
}

TEST(DemoActivities, TwoRunsInOneMillisecondShareOneCard) {
  DemoFixture d;
  send_demo_activities(d.store, d.timer());
  // The clock has not moved since the first call, so both runs use the id "demo-1700000000000".
  // Their timers then take turns on that card.
  send_demo_activities(d.store, d.timer());
  EXPECT_EQ(d.store->list().size(), 1u);
  while (d.tick()) {
  }
  ASSERT_EQ(d.store->list().size(), 1u);
  EXPECT_EQ(d.store->list().front().state, ActivityState::success);
}

TEST(DemoActivities, ADemoCardIsNotBuiltInSoTheApiMayChangeIt) {
  DemoFixture d;
  send_demo_activities(d.store, d.timer());
  ActivityPatch patch;
  patch.title = "mine now";
  // The demo's own writes pass false as the last argument; a patch that passes true must be
  // accepted too.
  EXPECT_TRUE(d.store->patch(d.store->list().front().id, patch, true).ok());
}

} // namespace
} // namespace pivra
