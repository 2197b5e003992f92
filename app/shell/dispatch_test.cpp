/*
 * Follows command calls from their JSON arguments to the reply, on a fake application whose shell
 * does posted work only when told to. The test's own thread plays the windowing thread:
 * synchronous commands answer inside `invoke_handler`, while replies from the pool and the queues
 * arrive during `run_until` or `run_pending`. `Replies` collects both kinds in the order they
 * come. The tests start with the argument readers, go on to each kind of command and to the
 * closing of the queues, and end with the page messages that `PageCalls` puts on top of dispatch.
 */
#include "app/shell/dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/page_calls.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/work_queues.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;
using test::FakeApp;

// Keeps the replies in order of arrival. The sink holds `this`, so the object has to outlive each
// call still out, and `got` needs no lock because replies are handed over on the test's own
// thread.
struct Replies {
  std::vector<CommandResult> got;
  ReplySink sink() {
    return [this](CommandResult result) { got.push_back(std::move(result)); };
  }
};

// Gives a success a text of its own, so that a comparison with an expected refusal fails readably
// instead of asking a successful result for its error.
std::string sentence(const CommandResult& result) { return result.ok() ? "<ok>" : result.error().sentence; }

// One argument reader per row; the handler replies with what was read or
// with the refusal.
struct ReadCase {
  const char* name;
  std::function<Json(CommandCall&)> read;
  const char* args;
  const char* expected;  // JSON reply, or the refusal's reason
};

TEST(CommandArguments, ReadersTakeTheirTypesAndRefuseEverythingElse) {
  auto text = [](CommandCall& c) { return Json(c.text("key")); };
  auto boolean = [](CommandCall& c) { return Json(c.boolean("key")); };
  auto number = [](CommandCall& c) { return Json(c.number("key")); };
  auto u32 = [](CommandCall& c) { return Json(c.whole_u32("key")); };
  auto u64 = [](CommandCall& c) { return Json(c.whole_u64("key")); };
  auto percent = [](CommandCall& c) { return Json(c.percent("key")); };
  auto texts = [](CommandCall& c) { return Json(c.texts("key")); };
  auto opt_u32 = [](CommandCall& c) {
    auto v = c.optional_u32("key");
    // Turns nullopt into JSON null, which keeps an absent value apart from a 0 that was sent. A
    // value of the wrong type gives nullopt as well, but there the handler returns the refusal
    // before this JSON is used.
    return v ? Json(*v) : Json(nullptr);
  };
  auto opt_text = [](CommandCall& c) {
    auto v = c.optional_text("key");
    return v ? Json(*v) : Json(nullptr);
  };
  auto opt_bool = [](CommandCall& c) {
    auto v = c.optional_boolean("key");
    return v ? Json(*v) : Json(nullptr);
  };

  // The limits are tried on both sides: 4294967295 is read and 4294967296 refused. For `percent`,
  // 300 must be refused and not wrapped to 44. An integer read by `number` comes back as "3.0",
  // because the reader returns a double.
  const std::vector<ReadCase> cases = {
      {"text", text, R"({"key":"a"})", R"("a")"},
      {"text absent", text, R"({})", "missing required key"},
      {"text null counts as absent", text, R"({"key":null})", "missing required key"},
      {"text given a number", text, R"({"key":1})", "expected a string"},
      {"args not an object", text, R"([1])", "missing required key"},
      {"boolean", boolean, R"({"key":true})", "true"},
      {"boolean given a string", boolean, R"({"key":"true"})", "expected a boolean"},
      {"number from an integer", number, R"({"key":3})", "3.0"},
      {"number from a float", number, R"({"key":-2.5})", "-2.5"},
      {"number given a string", number, R"({"key":"3"})", "expected a number"},
      {"u32 at its maximum", u32, R"({"key":4294967295})", "4294967295"},
      {"u32 above its maximum", u32, R"({"key":4294967296})", "expected a whole number from 0 to 4294967295"},
      {"u32 negative", u32, R"({"key":-1})", "expected a whole number from 0 to 4294967295"},
      {"u32 fractional", u32, R"({"key":1.5})", "expected a whole number from 0 to 4294967295"},
      {"u64 at its maximum", u64, R"({"key":18446744073709551615})", "18446744073709551615"},
      {"percent 255", percent, R"({"key":255})", "255"},
      {"percent 300", percent, R"({"key":300})", "expected a whole number from 0 to 255"},
      {"texts", texts, R"({"key":["a","b"]})", R"(["a","b"])"},
      {"texts empty", texts, R"({"key":[]})", "[]"},
      {"texts with a number", texts, R"({"key":["a",1]})", "expected a list of strings"},
      {"texts given one string", texts, R"({"key":"a"})", "expected a list of strings"},
      {"optional absent", opt_u32, R"({})", "null"},
      {"optional null", opt_u32, R"({"key":null})", "null"},
      {"optional present", opt_u32, R"({"key":5})", "5"},
      {"optional of the wrong type", opt_u32, R"({"key":"5"})", "expected a whole number from 0 to 4294967295"},
      {"optional text", opt_text, R"({"key":"x"})", R"("x")"},
      {"optional boolean of the wrong type", opt_bool, R"({"key":0})", "expected a boolean"},
  };

  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application, table and reply list for each row, so `got[0]` can only be that row's
    // answer.
    FakeApp fake;
    CommandTable table;
    table.add("probe", CommandKind::sync, [&c](CommandCall& call) -> CommandResult {
      // Read first and checked afterwards, as real handlers do; after a refusal `value` holds only
      // the reader's empty value and is thrown away.
      Json value = c.read(call);
      if (call.failed()) return call.refusal();
      return reply_value(value);
    });
    Replies replies;
    ASSERT_TRUE(invoke_handler(fake.app, table, "probe", Json::parse(c.args), "island", replies.sink()));
    ASSERT_EQ(replies.got.size(), 1u);
    const CommandResult& result = replies.got[0];
    if (result.ok()) {
      EXPECT_EQ(result.value().json, c.expected);
    } else {
      // For a refused row `expected` holds just the reason; the words around it come from the
      // function the readers themselves use.
      EXPECT_EQ(result.error().sentence, argument_refusal("probe", "key", c.expected));
    }
  }
}

// Covers the four ways through `record`: a good object, an object its reader turns down, a value
// that is no object and a missing key. The reader is called only for the first two.
TEST(CommandArguments, RecordIsReadByItsReaderAndRefusedWithItsMessage) {
  struct Pair {
    int a = 0;
  };
  auto read_pair = [](const Json& value) -> Result<Pair> {
    // This message becomes the reason as it stands, so the page gets: invalid argument "pair" for
    // command "probe": a: expected an integer.
    if (!value.contains("a") || !value["a"].is_number_integer()) return Error{"a: expected an integer"};
    return Pair{value["a"].get<int>()};
  };
  FakeApp fake;
  CommandTable table;
  table.add("probe", CommandKind::sync, [&](CommandCall& call) -> CommandResult {
    auto pair = call.record<Pair>("pair", read_pair);
    if (call.failed()) return call.refusal();
    // `pair` holds a value whenever the call has not failed, so the check above is what makes this
    // dereference valid.
    return reply_value(pair->a);
  });
  Replies replies;
  for (const char* args : {R"({"pair":{"a":7}})", R"({"pair":{"a":"x"}})", R"({"pair":[1]})", R"({})"}) {
    ASSERT_TRUE(invoke_handler(fake.app, table, "probe", Json::parse(args), "settings", replies.sink()));
  }
  ASSERT_EQ(replies.got.size(), 4u);
  // The replies stand in the order of the argument list above, because a synchronous command
  // answers before the loop goes on.
  EXPECT_EQ(replies.got[0].value().json, "7");
  EXPECT_EQ(sentence(replies.got[1]), argument_refusal("probe", "pair", "a: expected an integer"));
  EXPECT_EQ(sentence(replies.got[2]), argument_refusal("probe", "pair", "expected an object"));
  EXPECT_EQ(sentence(replies.got[3]), argument_refusal("probe", "pair", "missing required key"));
}

// A command shaped like invoke_action: two text arguments, work that counts.
struct InvokeLike {
  // Counts only the calls that got past their arguments, which lets a test tell a refusal before
  // the work from one after it. The handler holds `this`, so the object must not be copied or
  // moved.
  int runs = 0;
  CommandTable table;
  InvokeLike() {
    table.add("invoke_action", CommandKind::sync, [this](CommandCall& call) -> CommandResult {
      // The order of these two reads decides which key is named when both are bad; one check after
      // them is enough because the first refusal is kept.
      auto activity = call.text("activityId");
      auto action = call.text("actionId");
      if (call.failed()) return call.refusal();
      ++runs;
      return reply_value(Json::array({activity, action}));
    });
  }
};

TEST(Dispatch, FirstBadArgumentRefusesTheCallBeforeAnyWork) {
  FakeApp fake;
  InvokeLike command;
  Replies replies;
  // The snake_case key is not the argument's key.
  invoke_handler(fake.app, command.table, "invoke_action", Json::parse(R"({"activity_id":"a","actionId":"b"})"),
                 "island", replies.sink());
  // Both bad: the first in the command's order is named.
  invoke_handler(fake.app, command.table, "invoke_action", Json::parse(R"({"activityId":1,"actionId":2})"), "island",
                 replies.sink());
  ASSERT_EQ(replies.got.size(), 2u);
  EXPECT_EQ(sentence(replies.got[0]),
            "invalid argument \"activityId\" for command \"invoke_action\": missing required key");
  EXPECT_EQ(sentence(replies.got[1]), "invalid argument \"activityId\" for command \"invoke_action\": expected a string");
  // Zero shows that neither call got beyond the check of its arguments.
  EXPECT_EQ(command.runs, 0);
}

// Readers look up only the keys they are asked for, so nothing ever sees `extra`.
TEST(Dispatch, ExtraKeysAreIgnored) {
  FakeApp fake;
  InvokeLike command;
  Replies replies;
  invoke_handler(fake.app, command.table, "invoke_action",
                 Json::parse(R"({"activityId":"a","actionId":"b","extra":{"x":1}})"), "island", replies.sink());
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_EQ(replies.got[0].value().json, R"(["a","b"])");
  EXPECT_EQ(command.runs, 1);
}

// The names differ from a real one by a capital, a lost last letter and a trailing space, and one
// is unrelated. For each of them the false result is the whole answer: the sink stays empty, and
// refusing the call is left to the caller.
TEST(Dispatch, UnknownNamesAreNotHandledAndMatchingIsExact) {
  FakeApp fake;
  InvokeLike command;
  Replies replies;
  for (const char* name : {"Invoke_action", "invoke_actio", "invoke_action ", "nothing"}) {
    EXPECT_FALSE(invoke_handler(fake.app, command.table, name, Json::object(), "island", replies.sink())) << name;
  }
  EXPECT_TRUE(replies.got.empty());
  EXPECT_EQ(command.runs, 0);
}

// Covers a throw on the windowing thread, on the pool, in a deferred handler before its reply and
// in one after it. Each call must end in one reply, whichever way it failed.
TEST(Dispatch, ThrowingHandlerStillRepliesOnce) {
  FakeApp fake;
  CommandTable table;
  table.add("boom", CommandKind::sync, [](CommandCall&) -> CommandResult { throw std::runtime_error("broken"); });
  // An int is no `std::exception`, so there is no message to add and the sentence ends after
  // "failed".
  table.add("boom_async", CommandKind::async, [](CommandCall&) -> CommandResult { throw 42; });
  table.add_deferred("boom_deferred", [](CommandCall&, ReplySink) { throw std::runtime_error("early"); });
  // The first reply wins: the exception that follows would become a second one, and the guard
  // around the sink drops it. That is why "late" is not among the expected texts.
  table.add_deferred("boom_after_reply", [](CommandCall&, ReplySink reply) {
    reply(reply_value("answered"));
    throw std::runtime_error("late");
  });
  Replies replies;
  for (const char* name : {"boom", "boom_async", "boom_deferred", "boom_after_reply"}) {
    invoke_handler(fake.app, table, name, Json::object(), "island", replies.sink());
  }
  // Three of the replies are there already; the one from the pool is delivered only while the
  // shell runs.
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 4; }));
  // Gives a surplus reply the chance to arrive before the count is taken again.
  fake.shell->run_pending();
  ASSERT_EQ(replies.got.size(), 4u);
  // A multiset leaves the order open but still shows an answer given twice, which a set would
  // hide.
  std::multiset<std::string> got;
  for (const CommandResult& r : replies.got) got.insert(r.ok() ? r.value().json : r.error().sentence);
  EXPECT_EQ(got, (std::multiset<std::string>{"command \"boom\" failed: broken", "command \"boom_async\" failed",
                                             "command \"boom_deferred\" failed: early", R"("answered")"}));
}

TEST(Dispatch, DeferredCommandsReplyWhenTheirWorkHandsTheReplyBack) {
  FakeApp fake;
  CommandTable table;
  // Stands in for work that ends later: each entry, when called, finishes one command.
  std::vector<ReplySink> parked;
  table.add_deferred("later", [&](CommandCall& call, ReplySink reply) {
    auto tag = call.text("tag");
    if (call.failed()) return reply(call.refusal());
    // Captures the sink and the tag by value, because the `CommandCall` is gone once
    // `invoke_handler` returns. The result passed to the parked function is ignored; what is sent
    // is the tag.
    parked.push_back([reply, tag](CommandResult) { reply(reply_value(tag)); });
  });
  Replies replies;
  ASSERT_TRUE(invoke_handler(fake.app, table, "later", Json::parse(R"({"tag":"a"})"), "settings", replies.sink()));
  ASSERT_TRUE(invoke_handler(fake.app, table, "later", Json::parse(R"({"tag":1})"), "settings", replies.sink()));
  ASSERT_EQ(replies.got.size(), 1u);  // the refusal at once, the work still out
  EXPECT_EQ(sentence(replies.got[0]), argument_refusal("later", "tag", "expected a string"));
  ASSERT_EQ(parked.size(), 1u);
  // The null handed in here is not what the page gets: the reply checked below is "a".
  parked[0](reply_null());
  ASSERT_EQ(replies.got.size(), 2u);
  EXPECT_EQ(replies.got[1].value().json, R"("a")");
}

// Three calls go to the pool and one is synchronous. Two of the three block until the test
// releases them, so what is answered meanwhile shows that neither the windowing thread nor the
// third call waits for them.
TEST(Dispatch, AsyncCommandsRunOffTheWindowThreadAndReplyThroughIt) {
  FakeApp fake;
  CommandTable table;
  std::promise<void> release;
  // Shared because two handlers wait for the same release.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  const std::thread::id window_thread = std::this_thread::get_id();
  std::atomic<bool> ran_on_window_thread{false};
  table.add("sample", CommandKind::async, [&](CommandCall& call) -> CommandResult {
    // Looked at before the arguments, so the refused call is checked as well.
    if (std::this_thread::get_id() == window_thread) ran_on_window_thread = true;
    auto tag = call.text("tag");
    if (call.failed()) return call.refusal();
    // Counted after the check, so it reaches 2 although three calls run the handler.
    ++started;
    released.wait();
    return reply_value(tag);
  });
  table.add("quick", CommandKind::sync, [](CommandCall&) { return reply_value("quick"); });

  Replies replies;
  ASSERT_TRUE(invoke_handler(fake.app, table, "sample", Json::parse(R"({"tag":"one"})"), "settings", replies.sink()));
  ASSERT_TRUE(invoke_handler(fake.app, table, "quick", Json::object(), "settings", replies.sink()));
  ASSERT_TRUE(invoke_handler(fake.app, table, "sample", Json::parse(R"({"tag":"two"})"), "settings", replies.sink()));
  ASSERT_TRUE(invoke_handler(fake.app, table, "sample", Json::parse(R"({"tag":3})"), "settings", replies.sink()));

  // The synchronous call is answered while both samples are still blocked.
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_EQ(replies.got[0].value().json, R"("quick")");
  // Two replies at this point are the quick one and the refusal; `started` shows that both good
  // calls have reached their wait.
  ASSERT_TRUE(fake.shell->run_until([&] { return started == 2 && replies.got.size() == 2; }));
  // The refused one replies without running its work; the others wait.
  EXPECT_EQ(sentence(replies.got[1]), argument_refusal("sample", "tag", "expected a string"));

  release.set_value();
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 4; }));
  // Both run beside each other and may end in either order, so they are compared as a set.
  std::set<std::string> tags = {replies.got[2].value().json, replies.got[3].value().json};
  EXPECT_EQ(tags, (std::set<std::string>{R"("one")", R"("two")"}));
  EXPECT_FALSE(ran_on_window_thread);
  // Nothing more may turn up: four calls, four replies.
  fake.shell->run_pending();
  EXPECT_EQ(replies.got.size(), 4u);
}

TEST(Dispatch, AsyncReplyWaitsForTheWindowThread) {
  FakeApp fake;
  CommandTable table;
  std::atomic<bool> done{false};
  table.add("slow", CommandKind::async, [&](CommandCall&) {
    // Set before the handler returns, so at this moment the reply may not even be posted yet;
    // hence the short sleep further down.
    done = true;
    return reply_null();
  });
  Replies replies;
  invoke_handler(fake.app, table, "slow", Json::object(), "island", replies.sink());
  while (!done) std::this_thread::yield();
  // Leaves time for a reply sent from the wrong thread to show. Were the pause too short, the test
  // would miss such a reply but not fail without cause.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(replies.got.empty());  // nothing reaches the page off the window thread
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 1; }));
  EXPECT_EQ(replies.got[0].value().json, "null");
}

// Polls for something another thread does and does not run the shell, so it suits flags such as
// `entered` but would never see a posted reply. After 60 seconds it gives up, which turns a hang
// into a failed test.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A queued command that waits until the test lets it go.
struct Gate {
  std::mutex lock;
  std::condition_variable opened_cv;
  // Guarded by `lock`; once true it stays true, so later calls pass straight through.
  bool opened = false;
  // Tells the test that a call has left its queue and is running; atomic because the test reads it
  // without the lock.
  std::atomic<bool> entered{false};

  // The function holds `this`, so the gate must outlive the calls that use it.
  CommandHandler handler() {
    return [this](CommandCall&) -> CommandResult {
      entered = true;
      std::unique_lock held(lock);
      // The condition is tested before waiting, so a gate opened early does not block, and again
      // after each wake-up, so a spurious one does not let the call go.
      opened_cv.wait(held, [&] { return opened; });
      return reply_value("gate");
    };
  }
  void open() {
    {
      // Changed under the lock, so that the change cannot fall between a waiter's test and its
      // sleep, where the notification would be lost.
      std::lock_guard held(lock);
      opened = true;
    }
    opened_cv.notify_all();
  }
};

// Holds one queue shut while three saves run on another and a synchronous command is called
// between them. The order of the replies then shows both rules at once: the saves follow each
// other, and nothing waits for the blocked queue.
TEST(Dispatch, QueuedCommandsKeepTheOrderOfTheirQueueAndHoldUpNothingElse) {
  FakeApp fake;
  CommandTable table;
  const std::thread::id window_thread = std::this_thread::get_id();
  Gate gate;
  table.add_queued("wait_for_peer", "peer", gate.handler());
  std::mutex lock;
  // Written on a worker thread under `lock`. The test reads it only after the replies of all three
  // saves have come in.
  std::vector<std::string> ran;
  std::atomic<int> running{0};
  // The highest number of saves at work together: an overlap would raise `running` to 2, and the
  // test expects 1.
  std::atomic<int> most{0};
  std::atomic<bool> queued_on_window_thread{false};
  // Added without a newest-wins function, so no save takes the place of another and all three run.
  table.add_queued("save", "store", [&](CommandCall& call) -> CommandResult {
    if (std::this_thread::get_id() == window_thread) queued_on_window_thread = true;
    const std::string tag = call.text("tag");
    most = std::max(most.load(), ++running);
    // The first saves take longest: on a pool they would be overtaken.
    std::this_thread::sleep_for(std::chrono::milliseconds(tag == "a" ? 60 : tag == "b" ? 30 : 0));
    {
      std::lock_guard held(lock);
      ran.push_back(tag);
    }
    --running;
    return reply_value(tag);
  });
  table.add("look", CommandKind::sync, [&](CommandCall&) -> CommandResult {
    EXPECT_EQ(std::this_thread::get_id(), window_thread);
    return reply_value("look");
  });

  Replies replies;
  ASSERT_TRUE(invoke_handler(fake.app, table, "wait_for_peer", Json::object(), "island", replies.sink()));
  // From here on the peer's queue is certainly busy, not just about to be.
  ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
  for (const char* tag : {"a", "b"}) {
    ASSERT_TRUE(invoke_handler(fake.app, table, "save", Json{{"tag", tag}}, "island", replies.sink()));
  }
  // A synchronous command answers at once, whatever is out.
  ASSERT_TRUE(invoke_handler(fake.app, table, "look", Json::object(), "island", replies.sink()));
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_EQ(replies.got[0].value().json, R"("look")");
  // Sent after the synchronous call and needing no pause of its own, yet it has to come out behind
  // "a" and "b".
  ASSERT_TRUE(invoke_handler(fake.app, table, "save", Json{{"tag", "c"}}, "island", replies.sink()));

  // The saves answer in their order while the peer's call still waits.
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 4; }));
  std::vector<std::string> answered;
  for (const CommandResult& reply : replies.got) answered.push_back(reply.value().json);
  // "look" comes first because it was answered in the call itself; "gate" is missing because its
  // queue is still held.
  EXPECT_EQ(answered, (std::vector<std::string>{R"("look")", R"("a")", R"("b")", R"("c")"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(most.load(), 1);
  EXPECT_FALSE(queued_on_window_thread);

  // Only now can the fifth call end; its reply arrives last although it was sent first.
  gate.open();
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 5; }));
  EXPECT_EQ(replies.got[4].value().json, R"("gate")");
}

// Sixty steps of two sliders behind a sound server that holds the first
// call: once it answers, each slider's newest level is the one sent, and
// every step has had its answer.
TEST(Dispatch, ASliderSendsOnlyItsNewestLevelBehindASlowCall) {
  FakeApp fake;
  CommandTable table;
  Gate gate;
  std::mutex lock;
  std::vector<std::string> sent;
  // Level 0 is the test's sign for the slow call, which waits at the gate; the other levels are
  // recorded. The function at the end makes the id alone the key, so a new level for "a" replaces
  // a waiting one for "a" and leaves "b" as it is.
  table.add_queued("set_level", "sound", [&](CommandCall& call) -> CommandResult {
    const std::string id = call.text("id");
    const double level = call.number("level");
    if (call.failed()) return call.refusal();
    // Runs the gate's handler inside this one, so the queue stays occupied until the gate opens.
    if (level == 0) return gate.handler()(call);
    std::lock_guard held(lock);
    sent.push_back(id + " " + std::to_string(static_cast<int>(level)));
    return reply_null();
  }, [](const Json& args) { return args["id"].dump(); });

  Replies replies;
  ASSERT_TRUE(invoke_handler(fake.app, table, "set_level", Json{{"id", "a"}, {"level", 0}}, "island", replies.sink()));
  // The slow call has to be running before the steps are sent: while still waiting it would share
  // the key of "a" and be replaced by the first step.
  ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
  for (int step = 1; step <= 30; ++step) {
    for (const char* id : {"a", "b"}) {
      ASSERT_TRUE(invoke_handler(fake.app, table, "set_level", Json{{"id", id}, {"level", step}}, "island",
                                 replies.sink()));
    }
  }
  gate.open();
  // The slow call and 30 steps for each of the two ids make 61. The replaced calls are counted
  // too, since they are answered as done.
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 61; }));
  // A replaced step is no error to the page: its reply is null, like that of a step that ran.
  for (const CommandResult& reply : replies.got) EXPECT_TRUE(reply.ok()) << sentence(reply);
  // Of the 60 steps just two reached the handler, the last for each id.
  EXPECT_EQ(sent, (std::vector<std::string>{"a 30", "b 30"}));
}

// At quit the queues finish what they can within the time given, drop what
// has not started, name a queue whose call does not return, and refuse
// every later call.
TEST(Dispatch, ClosedQueuesDropWhatWaitsNameWhatStillRunsAndRefuseNewCalls) {
  FakeApp fake;
  CommandTable table;
  Gate gate;
  table.add_queued("wait_for_peer", "peer", gate.handler());
  // Counts the saves that really ran, so that a refused one can be told from one that ran and then
  // reported a failure.
  std::atomic<int> saves{0};
  table.add_queued("save", "store", [&](CommandCall&) -> CommandResult {
    ++saves;
    return reply_null();
  });
  Replies replies;
  ASSERT_TRUE(invoke_handler(fake.app, table, "wait_for_peer", Json::object(), "island", replies.sink()));
  ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
  ASSERT_TRUE(invoke_handler(fake.app, table, "save", Json::object(), "island", replies.sink()));
  // The second call for the peer waits behind the first and has not started when the queues are
  // closed.
  ASSERT_TRUE(invoke_handler(fake.app, table, "wait_for_peer", Json::object(), "island", replies.sink()));
  // The one reply is that of the save; both calls to the peer are still out.
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 1; }));
  EXPECT_EQ(saves.load(), 1);

  // The gate stays shut during the close, so the running call cannot end within the 50 ms. The
  // save has already been answered, which leaves "peer" as the only name to report.
  const auto now = std::chrono::steady_clock::now();
  const std::vector<std::string> still_running =
      work_queues(*fake.app).close(now, now + std::chrono::milliseconds(50));
  EXPECT_EQ(still_running, (std::vector<std::string>{"peer"}));
  // The second call to the peer never started: it is refused.
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 2; }));
  EXPECT_EQ(sentence(replies.got[1]), "command \"wait_for_peer\" was not run: Pivra is quitting");

  // The result is true even though the save is refused: it says only that the name is in the
  // table.
  ASSERT_TRUE(invoke_handler(fake.app, table, "save", Json::object(), "island", replies.sink()));
  // No shell run is needed here: when the queue does not take the task, the refusal is given
  // before `invoke_handler` returns.
  ASSERT_EQ(replies.got.size(), 3u);
  EXPECT_EQ(sentence(replies.got[2]), "command \"save\" was not run: Pivra is quitting");
  EXPECT_EQ(saves.load(), 1);
  // The call that was not waited for still answers once it returns.
  gate.open();
  ASSERT_TRUE(fake.shell->run_until([&] { return replies.got.size() == 4; }));
  // Closing did not cut the running call off; its own result still reaches the page.
  EXPECT_EQ(replies.got[3].value().json, R"("gate")");
}

// The bridge's message layer on top of dispatch.
struct PageFixture {
  // Declared before `calls`, as are the table and the list of granted commands, because members
  // are built in this order and `calls` is given all of them.
  FakeApp fake;
  int runs = 0;
  std::shared_ptr<CommandTable> table = std::make_shared<CommandTable>();
  // The names the check below grants. "window:close" is left out so that a test can see it
  // refused, and "count" is not listed although a local page may call it.
  std::vector<std::string> allowed = {"event:listen", "event:unlisten", "event:emit",
                                      "event:emit_to", "window:set_size", "window:hide"};
  // The check looks only at the command's name and ignores its other two arguments. It reads
  // `allowed` through `this`, so the fixture must stay in place.
  PageCalls calls{fake.app, table, [this](std::string_view command, std::string_view, bool) {
                    return std::find(allowed.begin(), allowed.end(), command) != allowed.end();
                  }};
  Replies replies;

  // The row is added after `calls` was built; it is found all the same because both hold the same
  // shared table.
  PageFixture() {
    table->add("count", CommandKind::sync, [this](CommandCall&) {
      ++runs;
      return reply_null();
    });
  }
  // The commands sent by these tests answer before this returns, so `replies.got` can be read
  // without running the shell.
  void send(const std::string& window, const std::string& message, bool local = true) {
    calls.handle(window, local, message, replies.sink());
  }
};

// Each way a message can end is sent once, together with two good calls. The replies stand in the
// order of the messages, so the index below is the position above.
TEST(PageCalls, EveryMessageGetsExactlyOneAnswer) {
  PageFixture page;
  page.send("island", R"({"cmd":"count","args":{}})");
  page.send("island", R"({"cmd":"count"})");              // args may be left out
  page.send("island", R"({"cmd":"Count","args":{}})");    // not found
  page.send("island", R"({"cmd":"window:close"})");       // not granted
  page.send("island", R"({"args":{}})");                  // no name
  page.send("island", R"(not json)");
  // The same message as the second one; only the origin of the page differs, and that alone gets
  // it refused.
  page.send("island", R"({"cmd":"count"})", /*local=*/false);
  ASSERT_EQ(page.replies.got.size(), 7u);
  EXPECT_TRUE(page.replies.got[0].ok());
  EXPECT_TRUE(page.replies.got[1].ok());
  EXPECT_EQ(sentence(page.replies.got[2]), "command \"Count\" not found");
  EXPECT_EQ(sentence(page.replies.got[3]), "command \"window:close\" is not allowed for this page");
  EXPECT_EQ(sentence(page.replies.got[4]), "the page sent a message the application cannot read");
  EXPECT_EQ(sentence(page.replies.got[5]), "the page sent a message the application cannot read");
  EXPECT_EQ(sentence(page.replies.got[6]), "command \"count\" is not allowed for this page");
  // Only the first two messages reached the handler; "Count" is another name and did not.
  EXPECT_EQ(page.runs, 2);
}

TEST(PageCalls, ListeningPagesReceiveEventsUntilTheyUnlistenOrReload) {
  PageFixture page;
  page.send("island", R"({"cmd":"event:listen","args":{"event":"activities"}})");
  page.send("settings", R"({"cmd":"event:listen","args":{"event":"activities"}})");
  page.send("settings", R"({"cmd":"event:listen","args":{}})");
  // The third listen names no event. It is refused like a native command with a missing key, in
  // the same words.
  EXPECT_EQ(sentence(page.replies.got[2]),
            argument_refusal("event:listen", "event", "missing required key"));

  page.fake.app->events().emit_all("activities", "[1]");
  // Lets the shell work off what is pending before the deliveries are read.
  page.fake.shell->run_pending();
  EXPECT_EQ(page.fake.shell->deliveries,
            (std::vector<test::Delivery>{{"island", "activities", "[1]"}, {"settings", "activities", "[1]"}}));

  // Emptied so that the last check sees only what the second event brings.
  page.fake.shell->deliveries.clear();
  page.send("settings", R"({"cmd":"event:unlisten","args":{"event":"activities"}})");
  // A page that loads again has lost its listeners, so its window must be forgotten here without
  // an unlisten message.
  page.calls.page_loading("island");
  page.fake.app->events().emit_all("activities", "[2]");
  page.fake.shell->run_pending();
  // One window left by its own message and the other by loading, so the second event has nobody to
  // go to.
  EXPECT_TRUE(page.fake.shell->deliveries.empty());
}

TEST(PageCalls, PagesEmitEventsToEveryWindowOrToOne) {
  PageFixture page;
  std::vector<std::string> heard;
  // A listener inside the application, beside the pages; it shows which events reach native code
  // as well.
  page.fake.app->events().listen("note-opened", [&](const std::string& payload) { heard.push_back(payload); });
  for (const char* window : {"island", "settings", "tray-menu"}) {
    page.send(window, R"({"cmd":"event:listen","args":{"event":"note-opened"}})");
  }
  // Goes to all three windows and to the listener above. The accented letter checks that the text
  // arrives as it was sent.
  page.send("island", R"({"cmd":"event:emit","args":{"event":"note-opened","payload":{"id":"n1","text":"é"}}})");
  // Without a payload the window receives the JSON text null.
  page.send("island", R"({"cmd":"event:emit_to","args":{"target":"settings","event":"note-opened"}})");
  // No window has this label, yet the reply is a success and nothing is delivered.
  page.send("island", R"({"cmd":"event:emit_to","args":{"target":"nowhere","event":"note-opened","payload":1}})");
  page.send("island", R"({"cmd":"event:emit","args":{"payload":1}})");
  // An empty name is present, so it is refused with a reason of its own and not as a missing key.
  page.send("island", R"({"cmd":"event:emit","args":{"event":""}})");
  page.send("island", R"({"cmd":"event:emit_to","args":{"event":"note-opened"}})");
  page.fake.shell->run_pending();

  ASSERT_EQ(page.replies.got.size(), 9u);
  // Replies 0 to 2 belong to the listens, 3 to 5 to the good emits and 6 to 8 to the refused ones.
  for (std::size_t i = 3; i < 6; ++i) EXPECT_TRUE(page.replies.got[i].ok()) << i;
  EXPECT_EQ(sentence(page.replies.got[6]), argument_refusal("event:emit", "event", "missing required key"));
  EXPECT_EQ(sentence(page.replies.got[7]), argument_refusal("event:emit", "event", "expected an event name"));
  EXPECT_EQ(sentence(page.replies.got[8]), argument_refusal("event:emit_to", "target", "missing required key"));
  const std::string payload = R"({"id":"n1","text":"é"})";
  // Three deliveries come from the emit to every window and the fourth from the one addressed to
  // "settings".
  EXPECT_EQ(page.fake.shell->deliveries, (std::vector<test::Delivery>{{"island", "note-opened", payload},
                                                                      {"settings", "note-opened", payload},
                                                                      {"tray-menu", "note-opened", payload},
                                                                      {"settings", "note-opened", "null"}}));
  // Heard once: an event addressed to a single window does not reach the application's own
  // listener.
  EXPECT_EQ(heard, std::vector<std::string>{payload});
}

TEST(PageCalls, WindowCommandsActOnTheCallingWindow) {
  PageFixture page;
  // Two monitors side by side: 3200 x 1080 logical pixels at scale 1.
  page.fake.shell->monitor_list = std::vector<Monitor>{Monitor{std::nullopt, {0, 0, 1920, 1080}, {}, 1.0, std::nullopt},
                                                       Monitor{std::nullopt, {1920, 0, 1280, 1024}, {}, 1.0, std::nullopt}};
  // The message names no window; the size goes to the one it came from. The fraction in 310.5 must
  // survive, as the check further down shows.
  page.send("tray-menu", R"({"cmd":"window:set_size","args":{"width":268,"height":310.5}})");
  page.send("tray-menu", R"({"cmd":"window:set_size","args":{"width":"wide","height":1}})");
  page.send("tray-menu", R"({"cmd":"window:hide"})");
  // Exactly the whole area of the monitors, 1920 + 1280 wide and 1080 high, is still accepted.
  page.send("tray-menu", R"({"cmd":"window:set_size","args":{"width":3200,"height":1080}})");
  ASSERT_EQ(page.replies.got.size(), 4u);
  EXPECT_TRUE(page.replies.got[0].ok());
  EXPECT_EQ(sentence(page.replies.got[1]), argument_refusal("window:set_size", "width", "expected a number"));
  EXPECT_TRUE(page.replies.got[3].ok());
  // The first and the last request; the one with a text for its width set nothing.
  ASSERT_EQ(page.fake.shell->sizes.size(), 2u);
  EXPECT_EQ(page.fake.shell->sizes[0].label, "tray-menu");
  EXPECT_EQ(page.fake.shell->sizes[0].height, 310.5);
  EXPECT_EQ(page.fake.shell->ops, (std::vector<test::FakeShell::Op>{{"tray-menu", WindowOp::hide}}));

  // One bad size each: the arguments, the key that gets the blame and the upper limit the sentence
  // gives for that key.
  struct Refused {
    const char* args;
    const char* key;
    const char* most;
  };
  // The values lie just outside the limits (3201 above, 0.5 below 1) or far outside them. 1e300 is
  // a valid JSON number but fits no integer type, so it has to be turned down while it is still a
  // double.
  for (const Refused& r : {Refused{R"({"width":1e300,"height":100})", "width", "3200"},
                           Refused{R"({"width":100,"height":1e300})", "height", "1080"},
                           Refused{R"({"width":3201,"height":100})", "width", "3200"},
                           Refused{R"({"width":100,"height":0.5})", "height", "1080"},
                           Refused{R"({"width":-5,"height":100})", "width", "3200"}}) {
    page.send("tray-menu", std::string(R"({"cmd":"window:set_size","args":)") + r.args + "}");
    // The request just sent has been answered already, so its reply is the last in the list.
    EXPECT_EQ(sentence(page.replies.got.back()),
              argument_refusal("window:set_size", r.key, std::string("expected a number from 1 to ") + r.most))
        << r.args;
  }
  EXPECT_EQ(page.fake.shell->sizes.size(), 2u);  // none of them reached the window
}

} // namespace
} // namespace pivra
