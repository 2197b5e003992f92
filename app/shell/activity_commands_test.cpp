/*
 * Drives the activity commands through invoke_handler as the island page would, against a real
 * store kept in a temporary folder. Each test looks at three results: the reply, the store's
 * content and the events the store broadcasts. Opening links goes to a fake opener that records
 * addresses and can be told to fail. Later tests cover set-up, the recipe preview and the demo,
 * which use the same fixture.
 */
#include "app/shell/activity_commands.h"

#include <thread>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/dispatch.h"
#include "app/shell/setup_app.h"
#include "app/shell/shell_records.h"
#include "app/shell/shell_test_support.h"
#include "core/activity/activity_json.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// The id also ends up in the title, so cards made with different ids differ in both; the source is
// the one expected later in ActionInvoked.
ActivityInput card(std::string id, std::vector<Action> actions = {}) {
  ActivityInput in;
  in.id = id;
  in.source = "pivra.test";
  in.title = "Card " + id;
  in.actions = std::move(actions);
  return in;
}

Action link_action(std::string id, std::optional<std::string> url, bool dismiss) {
  Action a = make_action(id, "Go", dismiss);
  a.url = std::move(url);
  return a;
}

// Members are initialised in the order written, and that order matters: the records load from the
// folder, the store comes from the records, and the subscription comes from the store. Subscribing
// here, before a test body runs, means that the first change is already heard.
struct ActivityCommands {
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));
  std::shared_ptr<ActivityStore> store = records->activities;
  BroadcastReceiver<ServerEvent> events = store->subscribe();

  ActivityCommands() {
    // The commands look up ShellRecords in the application's states, so the records must be
    // managed before a command is called.
    fake.app->states().manage(records);
    register_activity_commands(table);
  }

  // The activity commands are registered as sync, so the reply is taken as soon as invoke_handler
  // returns, without running a queue in between.
  CommandResult call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "island",
                               [&](CommandResult r) { reply = std::move(r); }));
    return std::move(*reply);
  }

  // Empties the receiver and returns what it held, stopping at the first result that is not an
  // event. Since reading consumes, tests also call it and drop the result to discard the events of
  // their own preparation.
  std::vector<ServerEvent> announced() {
    std::vector<ServerEvent> out;
    for (;;) {
      Received<ServerEvent> got = events.try_recv();
      if (auto* event = std::get_if<ServerEvent>(&got)) {
        out.push_back(std::move(*event));
      } else {
        return out;
      }
    }
  }
};

TEST(ActivityCommands, ListGivesTheStoreInDisplayOrder) {
  ActivityCommands c;
  EXPECT_EQ(c.call("list_activities").value().json, "[]");
  ASSERT_TRUE(c.store->upsert(card("a"), false).ok());
  ASSERT_TRUE(c.store->upsert(card("b"), false).ok());
  // Compared with the serialised store list, not with a literal, so the test pins that the command
  // passes on the store's order and not what that order is.
  EXPECT_EQ(c.call("list_activities").value().json, activities_to_json(c.store->list()));
}

// Two kinds of miss are told apart: an unknown id is answered with null and announces nothing,
// while a call without the id key is refused. Neither may touch card "a".
TEST(ActivityCommands, DismissRemovesAndIgnoresUnknownIds) {
  ActivityCommands c;
  ASSERT_TRUE(c.store->upsert(card("a"), false).ok());
  c.announced();
  EXPECT_EQ(c.call("dismiss_activity", Json{{"id", "missing"}}).value().json, "null");
  EXPECT_TRUE(c.announced().empty());
  EXPECT_FALSE(c.call("dismiss_activity", Json::object()).ok());
  EXPECT_TRUE(c.store->get("a").has_value());
  EXPECT_EQ(c.call("dismiss_activity", Json{{"id", "a"}}).value().json, "null");
  EXPECT_FALSE(c.store->get("a").has_value());
  EXPECT_EQ(c.announced(), (std::vector<ServerEvent>{ActivityRemoved{"a", RemovalReason::dismissed}}));
}

// Each row presses "ok" on a fresh card. The last row shows the order of effects: the press is
// announced and the card removed before the link is opened, so a failing opener gives an error
// reply but does not bring the card back.
TEST(ActivityCommands, PressingAButtonAnnouncesThenDismissesThenOpens) {
  struct Case {
    const char* name;
    Action action;
    std::optional<std::string> open_failure;
    bool removed;
    std::vector<std::string> opened;
    const char* reply;  // null, or the error sentence
  };
  const std::vector<Case> cases = {
      {"plain", make_action("ok", "OK", false), std::nullopt, false, {}, nullptr},
      {"dismissing", make_action("ok", "OK", true), std::nullopt, true, {}, nullptr},
      {"link", link_action("ok", "https://example.com/a", false), std::nullopt, false, {"https://example.com/a"}, nullptr},
      {"link that cannot open", link_action("ok", "https://example.com/b", true), "no browser", true,
       {"https://example.com/b"}, "no browser"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ActivityCommands c;
    c.fake.opener->failure = k.open_failure;
    // The button "other" stands first and dismisses, so picking a button by position instead of by
    // id would remove the card and fail the rows that keep it.
    auto posted = c.store->upsert(card("a", {make_action("other", "No", true), k.action}), false);
    ASSERT_TRUE(posted.ok());
    c.announced();

    CommandResult reply = c.call("invoke_action", Json{{"activityId", "a"}, {"actionId", "ok"}});
    if (k.reply) {
      ASSERT_FALSE(reply.ok());
      EXPECT_EQ(reply.error().sentence, k.reply);
    } else {
      ASSERT_TRUE(reply.ok()) << reply.error().sentence;
      EXPECT_EQ(reply.value().json, "null");
    }
    // The invocation must come before the removal, and it carries the revision that the upsert
    // returned.
    std::vector<ServerEvent> expected = {ActionInvoked{"a", "ok", "pivra.test", posted->revision}};
    if (k.removed) expected.push_back(ActivityRemoved{"a", RemovalReason::dismissed});
    EXPECT_EQ(c.announced(), expected);
    EXPECT_EQ(c.store->get("a").has_value(), !k.removed);
    EXPECT_EQ(c.fake.opener->opened, k.opened);
  }
}

TEST(ActivityCommands, UnknownCardOrButtonIsNotFoundAndAnnouncesNothing) {
  ActivityCommands c;
  ASSERT_TRUE(c.store->upsert(card("a", {make_action("ok", "OK", true)}), false).ok());
  c.announced();
  // One row has a wrong card, the other a wrong button. "OK" differs from the id "ok" only in
  // case, so ids must match exactly.
  for (Json args : {Json{{"activityId", "b"}, {"actionId", "ok"}}, Json{{"activityId", "a"}, {"actionId", "OK"}}}) {
    CommandResult reply = c.call("invoke_action", args);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().sentence, "activity not found");
  }
  EXPECT_TRUE(c.announced().empty());
  EXPECT_TRUE(c.store->get("a").has_value());
}

// Writing card "a" twice gives it two revisions. A press that names the first is refused, so an
// answer meant for the old question cannot land on the new one; a press that names the second goes
// through.
TEST(ActivityCommands, PressNamingAnEarlierRevisionIsRefusedAndAnnouncesNothing) {
  ActivityCommands c;
  const std::uint64_t seen = c.store->upsert(card("a", {make_action("ok", "OK", true)}), false)->revision;
  ActivityInput newer = card("a", {make_action("ok", "OK", true)});
  newer.title = "A newer question";
  const std::uint64_t current = c.store->upsert(newer, false)->revision;
  c.announced();

  CommandResult stale = c.call("invoke_action", Json{{"activityId", "a"}, {"actionId", "ok"}, {"revision", seen}});
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().sentence, "This card changed. Look at it again.");
  // For a card that does not exist the reply is "not found", even though the call also names a
  // revision.
  CommandResult gone = c.call("invoke_action", Json{{"activityId", "b"}, {"actionId", "ok"}, {"revision", seen}});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().sentence, "activity not found");
  // A revision given as text is refused while the arguments are read, not treated as if it had
  // been left out.
  EXPECT_FALSE(c.call("invoke_action", Json{{"activityId", "a"}, {"actionId", "ok"}, {"revision", "4"}}).ok());
  EXPECT_TRUE(c.announced().empty());
  ASSERT_TRUE(c.store->get("a").has_value());

  CommandResult shown = c.call("invoke_action", Json{{"activityId", "a"}, {"actionId", "ok"}, {"revision", current}});
  ASSERT_TRUE(shown.ok()) << shown.error().sentence;
  EXPECT_EQ(c.announced(), (std::vector<ServerEvent>{ActionInvoked{"a", "ok", "pivra.test", current},
                                                       ActivityRemoved{"a", RemovalReason::dismissed}}));
}

TEST(SetupApp, StoreChangesReachThePagesAndTheIslandIsShown) {
  ActivityCommands c;
  // Port 0 lets the system pick a free port, so the test does not depend on a fixed one being
  // available.
  c.records->api_options.port = 0;
  ASSERT_TRUE(setup_app(c.fake.app, *c.records).ok());
  // The island has to be listening before the upsert, and the delivery is only looked for after
  // the pending work has run. One change must give exactly one delivery, holding the whole list.
  c.fake.app->events().page_listen("island", "activities");
  ASSERT_TRUE(c.store->upsert(card("a"), false).ok());
  c.fake.shell->run_pending();
  ASSERT_EQ(c.fake.shell->deliveries.size(), 1u);
  EXPECT_EQ(c.fake.shell->deliveries[0].event, "activities");
  EXPECT_EQ(c.fake.shell->deliveries[0].payload, activities_to_json(c.store->list()));
  EXPECT_TRUE(c.fake.shell->window_status("island").visible);
}

} // namespace
} // namespace pivra

namespace pivra {
namespace {

TEST(RecipePreviewCommand, PutsThePreviewCardOnTheIslandAsTheApplicationsOwnWrite) {
  ActivityCommands c;
  // The stored id gains the prefix "recipe." and loses its spaces and underscore: "run my_build 1"
  // becomes "recipe.runmybuild1". The key "unknown" must not cause a refusal.
  Json preview = {{"id", "run my_build 1"}, {"title", "Building"}, {"template", "media"}, {"unknown", 1}};
  CommandResult reply = c.call("preview_recipe", Json{{"preview", preview}});
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;
  EXPECT_EQ(reply.value().json, "null");
  std::optional<Activity> card = c.store->get("recipe.runmybuild1");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->source, "recipe");
  EXPECT_EQ(card->template_, ActivityTemplate::media);
  ASSERT_TRUE(card->expires_at);
  // A preview goes away by itself: its expiry is set 8000 after the update time.
  EXPECT_EQ(*card->expires_at - card->updated_at, 8000u);
}

TEST(RecipePreviewCommand, RefusalsUseTheRecordsAndTheStoresWords) {
  ActivityCommands c;
  struct Case {
    Json args;
    std::string sentence;
  };
  // The rows fail at successive depths, listed from the inside out: the store rejects a countdown
  // without an end, the record reader misses the id, and the command misses its argument
  // altogether. The last two are wrapped in a sentence naming the argument and the command.
  const std::vector<Case> cases = {
      {Json{{"preview", {{"id", "x"}, {"title", "T"}, {"template", "countdown"}}}},
       "ends_at: countdown activities need ends_at (milliseconds since epoch)"},
      {Json{{"preview", {{"title", "T"}}}},
       "invalid argument \"preview\" for command \"preview_recipe\": missing field `id`"},
      {Json::object(), "invalid argument \"preview\" for command \"preview_recipe\": missing required key"},
  };
  for (const Case& k : cases) {
    CommandResult reply = c.call("preview_recipe", k.args);
    ASSERT_FALSE(reply.ok()) << k.args.dump();
    EXPECT_EQ(reply.error().sentence, k.sentence);
  }
  EXPECT_TRUE(c.store->list().empty());
}

TEST(SendDemoCommand, StartsADemoCardAndRepliesAtOnce) {
  ActivityCommands c;
  EXPECT_EQ(c.call("send_demo").value().json, "null");
  // The reply does not wait for the card, so the test polls: 6000 rounds of 5 ms, at least 30
  // seconds before giving up, and it leaves as soon as a card appears.
  for (int i = 0; i < 6000 && c.store->list().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(c.store->list().size(), 1u);
  EXPECT_EQ(c.store->list().front().source, "demo");
}

} // namespace
} // namespace pivra
