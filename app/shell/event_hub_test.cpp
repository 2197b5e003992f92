/*
 * Runs an EventHub inside a FakeApp and checks who hears which event. Events for pages wait in the
 * fake shell's queue until delivered() runs it, so the tests emit first and read deliveries
 * afterwards. In-process listeners are called during the emit itself, which is why their counters
 * can be checked without running the queue.
 */
#include "app/shell/event_hub.h"

#include <gtest/gtest.h>

#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using test::Delivery;
using test::FakeApp;

struct Events {
  FakeApp fake;
  EventHub& hub() { return fake.app->events(); }
  // Runs the queued windowing work, then hands over the recorded deliveries and empties the
  // record, so a second call returns only what was emitted since the first.
  std::vector<Delivery> delivered() {
    fake.shell->run_pending();
    auto out = fake.shell->deliveries;
    fake.shell->deliveries.clear();
    return out;
  }
};

TEST(Events, EventsForEveryWindowReachListeningPagesAndInProcessListeners) {
  Events e;
  e.hub().page_listen("island", "settings-changed");
  e.hub().page_listen("draw", "tools");
  std::vector<std::string> heard;
  e.hub().listen("settings-changed", [&](const std::string& payload) { heard.push_back(payload); });

  Settings settings;
  settings.accent = "#123456";
  emit_settings_changed(*e.fake.app, settings);
  emit_phone_changed(*e.fake.app);  // nobody listens: dropped

  std::vector<Delivery> got = e.delivered();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].label, "island");
  EXPECT_EQ(got[0].event, "settings-changed");
  EXPECT_NE(got[0].payload.find("\"accent\":\"#123456\""), std::string::npos);
  // The in-process listener must get exactly the text the page got, not merely an equivalent
  // object.
  EXPECT_EQ(heard, std::vector<std::string>{got[0].payload});
}

TEST(Events, LabelledEventsReachOnlyTheirWindowAndNoInProcessListener) {
  Events e;
  for (const char* label : {"island", "settings"}) {
    e.hub().page_listen(label, "navigate");
    e.hub().page_listen(label, "tour-start");
    e.hub().page_listen(label, "island-hover");
  }
  int heard = 0;
  e.hub().listen("navigate", [&](const std::string&) { ++heard; });

  emit_navigate(*e.fake.app, "focus");
  emit_tour_start(*e.fake.app);
  emit_island_flag(*e.fake.app, "island-hover", true);
  emit_to_window(*e.fake.app, "settings", "tour-start");
  emit_to_window(*e.fake.app, "nowhere", "tour-start");

  // Both windows listen for all three names, so the labels here come from the senders alone:
  // navigate goes to settings, while tour-start and the hover flag go to island. The emit to
  // "nowhere" leaves no entry.
  EXPECT_EQ(e.delivered(), (std::vector<Delivery>{{"settings", "navigate", "\"focus\""},
                                                  {"island", "tour-start", "null"},
                                                  {"island", "island-hover", "true"},
                                                  {"settings", "tour-start", "null"}}));
  EXPECT_EQ(heard, 0);
}

TEST(Events, ListensCountAndAReloadForgetsThem) {
  Events e;
  e.hub().page_listen("island", "activities");
  e.hub().page_listen("island", "activities");
  e.hub().page_unlisten("island", "activities");
  EXPECT_TRUE(e.hub().page_listens("island", "activities"));
  e.hub().page_unlisten("island", "activities");
  EXPECT_FALSE(e.hub().page_listens("island", "activities"));
  e.hub().page_unlisten("island", "activities");  // one too many is harmless

  e.hub().page_listen("island", "activities");
  // One listen is outstanding here; the reset drops it without a matching unlisten, so the emit
  // below has no page to reach.
  e.hub().page_reset("island");
  emit_all(*e.fake.app, "activities", "[]");
  EXPECT_TRUE(e.delivered().empty());
}

TEST(Events, PagesSeeEventsInEmissionOrderAndOnlyOnTheWindowThread) {
  Events e;
  e.hub().page_listen("island", "a");
  e.hub().page_listen("island", "b");
  std::thread other([&] {
    // Names alternate, 0 going out as "b" and 1 as "a", so the order has to hold across names and
    // not just within one.
    for (int i = 0; i < 50; ++i) emit_all(*e.fake.app, i % 2 ? "a" : "b", std::to_string(i));
  });
  // After the join all fifty emits are over, so an empty record means they are queued and not
  // merely late.
  other.join();
  EXPECT_TRUE(e.fake.shell->deliveries.empty());  // queued, not yet delivered
  std::vector<Delivery> got = e.delivered();
  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[i].payload, std::to_string(i));
}

TEST(Events, RemovedInProcessListenerHearsNothing) {
  Events e;
  int heard = 0;
  auto id = e.hub().listen("tools", [&](const std::string&) { ++heard; });
  emit_all(*e.fake.app, "tools", "{}");
  e.hub().unlisten(id);
  emit_all(*e.fake.app, "tools", "{}");
  EXPECT_EQ(heard, 1);
}

} // namespace
} // namespace pivra
