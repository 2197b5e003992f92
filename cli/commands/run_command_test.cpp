// `pivra run` as a whole: the real program runs real commands against the
// API test host, and the card is read from the host's event stream the way
// the island would see it.

#include <gtest/gtest.h>

#include <regex>

#include "cli/api/event_line.h"
#include "cli/commands/command_test_support.h"
#include "core/base/clock.h"

namespace pivra::cli {
namespace {

using test::ChildProcess;
using test::TestHost;

const std::string kWarning = "pivra: island unavailable, running the command anyway\n";

std::vector<std::string> run_words(const std::vector<std::string>& command) {
  std::vector<std::string> args{"run", "--"};
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

// The card of one run as the event stream announced it: first shown, then final.
struct AnnouncedCard {
  Activity running;
  Activity final;
};

// A `pivra watch --json` following the host; it picks the cards of runs
// out of the stream, skipping every other announcement.
class CardStream {
 public:
  explicit CardStream(const TestHost& host) : watch_(test::pivra_path(), {"watch", "--json"}, host.env()) {
    wait_until_watching(watch_, client_of(host));
  }

  std::optional<AnnouncedCard> next_run() {
    std::optional<Activity> running = next_update();
    if (!running) return std::nullopt;
    std::optional<Activity> final = next_update();
    if (!final || final->id != running->id) return std::nullopt;
    return AnnouncedCard{*running, *final};
  }

 private:
  std::optional<Activity> next_update() {
    while (auto line = watch_.read_stdout_line()) {
      auto event = parse_event_line(*line);
      if (!event) continue;
      auto* updated = std::get_if<ActivityUpdated>(&*event);
      if (updated != nullptr && updated->activity.id.rfind("run-", 0) == 0) return updated->activity;
    }
    return std::nullopt;
  }

  ChildProcess watch_;
};

TEST(RunCommand, OutcomesOnTheIsland) {
  TestHost host;
  CardStream cards(host);
  struct Case {
    std::vector<std::string> command;
    int exit_code;
    std::string subtitle;  // a pattern
    ActivityState state;
    ActivityPriority priority;
    std::uint64_t ttl_ms;
    std::string out;
    std::string err;
  } cases[] = {
      {{"true"}, 0, "Finished in \\d+ms", ActivityState::success, ActivityPriority::normal, 10000, "", ""},
      // Two words reach the program as two arguments; standard output is the command's alone.
      {{"printf", "%s|", "echo", "a b"}, 0, "Finished in .+", ActivityState::success, ActivityPriority::normal, 10000,
       "echo|a b|", ""},
      {{"sh", "-c", "exit 2"}, 2, "Failed with exit code 2 after .+", ActivityState::error, ActivityPriority::high,
       30000, "", ""},
      {{"sh", "-c", "kill -TERM $$"}, 143, "Failed with exit code 143 after .+", ActivityState::error,
       ActivityPriority::high, 30000, "", ""},
      // The tool ignores SIGINT and SIGPIPE for itself; the command starts with both at their defaults.
      {{"sh", "-c", "kill -INT $$; exit 5"}, 130, "Failed with exit code 130 after .+", ActivityState::error,
       ActivityPriority::high, 30000, "", ""},
      {{"sh", "-c", "kill -PIPE $$"}, 141, "Failed with exit code 141 after .+", ActivityState::error,
       ActivityPriority::high, 30000, "", ""},
      {{"pivra-test-no-such-program", "x"}, 127, "Could not start: No such file or directory",
       ActivityState::error, ActivityPriority::high, 30000, "",
       "pivra: could not run 'pivra-test-no-such-program x': No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::string title;  // the words as typed, joined by spaces
    for (const auto& word : c.command) title += (title.empty() ? "" : " ") + word;
    SCOPED_TRACE(c.subtitle);
    const std::uint64_t before = now_ms();
    ChildProcess pivra(test::pivra_path(), run_words(c.command), host.env());
    const pid_t pid = pivra.pid();
    auto run = pivra.finish();
    const std::uint64_t after = now_ms();
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);

    auto card = cards.next_run();
    ASSERT_TRUE(card);
    const Activity& running = card->running;
    EXPECT_TRUE(std::regex_match(running.id, std::regex("run-" + std::to_string(pid) + "-\\d+"))) << running.id;
    EXPECT_EQ(running.title, title);
    EXPECT_EQ(running.source, "terminal");
    EXPECT_EQ(running.subtitle, "Running\u2026");
    EXPECT_EQ(running.icon, "builtin:terminal");
    EXPECT_EQ(running.template_, ActivityTemplate::status);
    EXPECT_EQ(running.state, ActivityState::active);
    EXPECT_EQ(running.priority, ActivityPriority::normal);
    ASSERT_TRUE(running.started_at);
    EXPECT_GE(*running.started_at, before);
    EXPECT_LE(*running.started_at, after);
    EXPECT_FALSE(running.expires_at);

    const Activity& final = card->final;
    EXPECT_EQ(final.title, running.title);
    EXPECT_TRUE(std::regex_match(final.subtitle.value_or(""), std::regex(c.subtitle))) << *final.subtitle;
    EXPECT_EQ(final.state, c.state);
    EXPECT_EQ(final.priority, c.priority);
    EXPECT_FALSE(final.started_at);
    ASSERT_TRUE(final.expires_at);
    EXPECT_EQ(*final.expires_at - final.updated_at, c.ttl_ms);
    EXPECT_EQ(final.icon, "builtin:terminal");
  }
}

TEST(RunCommand, CtrlCReachesTheCommandAndNotTheTool) {
  TestHost host;
  CardStream cards(host);
  // The tool and its command in a process group of their own, as a terminal's foreground job.
  ChildProcess pivra(test::pivra_path(), run_words({"sh", "-c", "echo ready; exec sleep 60"}), host.env(),
                     test::ProcessGroup::own);
  ASSERT_EQ(pivra.read_stdout_line(), "ready");
  ASSERT_EQ(::kill(-pivra.pid(), SIGINT), 0);
  auto run = pivra.finish();
  EXPECT_EQ(run.exit_code, 130);
  EXPECT_EQ(run.err, "");
  // Only a tool that outlived the Ctrl+C sends the final change.
  auto card = cards.next_run();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->running.title, "sh -c echo ready; exec sleep 60");
  EXPECT_EQ(card->final.subtitle.value_or("").rfind("Failed with exit code 130 after ", 0), 0u) << *card->final.subtitle;
}

TEST(RunCommand, TheApplicationStoppingMidRun) {
  auto host = std::make_unique<TestHost>();
  CardStream cards(*host);
  ChildProcess pivra(test::pivra_path(), run_words({"cat"}), host->env());
  pivra.write_stdin("line one\n");
  EXPECT_EQ(pivra.read_stdout_line(), "line one");
  host.reset();
  pivra.write_stdin("line two\n");
  auto run = pivra.finish();
  EXPECT_EQ(run.out, "line two\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(RunCommand, WithoutTheIsland) {
  test::ScriptedServer malformed("HTTP/1.1 201 Created\r\ncontent-type: application/json\r\ncontent-length: 5\r\n\r\nnope!");
  TestHost host;
  struct Case {
    const char* name;
    test::EnvChanges env;
  } places[] = {
      {"nothing listens", {{"PIVRA_URL", "http://127.0.0.1:9"}, {"PIVRA_TOKEN", "t"}}},
      {"the card is refused", {{"PIVRA_URL", host.url()}, {"PIVRA_TOKEN", "wrong"}}},
      {"the reply is not an activity", {{"PIVRA_URL", malformed.url()}, {"PIVRA_TOKEN", "t"}}},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    auto run = test::run_program(test::pivra_path(), run_words({"sh", "-c", "printf 'a\\000b'; exit 4"}), place.env);
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_EQ(run.out, std::string("a\0b", 3));
    EXPECT_EQ(run.err, kWarning);
  }
  EXPECT_EQ(host.command("list"), "[]");

  const test::EnvChanges nowhere = places[0].env;
  const std::string pivra = test::pivra_path();
  struct Run {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } runs[] = {
      {"a missing program", run_words({"pivra-test-no-such-program"}), 127,
       kWarning + "pivra: could not run 'pivra-test-no-such-program': No such file or directory\n"},
      // Started with SIGINT ignored (as a background job is), the command inherits that
      // (bash passes on what its trap ignores, dash does not for SIGCHLD).
      {"an ignored SIGINT stays ignored",
       {"-c", "trap '' INT; exec \"$0\" run -- sh -c 'kill -INT $$; exit 5'", pivra}, 5, kWarning},
      // With SIGCHLD ignored the system would reap the command before its end is read.
      {"an ignored SIGCHLD", {"-c", "trap '' CHLD; exec \"$0\" run -- sh -c 'exit 3'", pivra}, 3, kWarning},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    auto run = test::run_program(r.args.front() == "run" ? pivra : "/bin/bash", r.args, nowhere);
    EXPECT_EQ(run.exit_code, r.exit_code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, r.err);
  }
}

} // namespace
} // namespace pivra::cli
