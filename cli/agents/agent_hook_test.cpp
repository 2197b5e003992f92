// The agent-hook command as the agents run it: the real program against the
// API test host, payloads on standard input.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/api/test_process.h"

namespace pivra::cli {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::TestHost;

// Compared byte for byte with the hook's standard output, so key order and the lack of spaces
// matter. The newline that print_decision adds is left to each expectation.
const std::string allow_line =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string deny_line =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny",)"
    R"("message":"Denied from the Pivra island."}}})";
// The id expected for the session in the Claude payloads. Tests look up one id across several
// events, so those payloads must belong to the same session.
const std::string session_card = "agent.claude.9af517fde994";
const std::string ask_card = session_card + ".ask";
// The two UTF-8 bytes of the middle dot U+00B7, written as escapes. Code that cuts subtitles by
// size must count it as two.
const std::string dot = "\xC2\xB7";

// Reads in binary so the hook gets the stored bytes unchanged. A file that cannot be opened comes
// back as an empty string, not as an error.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(PIVRA_FIXTURES_DIR) + "/agent-payloads/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A captured payload with some keys changed.
std::string payload_with(const std::string& name, const json& changes) {
  json payload = json::parse(fixture(name));
  // Replaces whole top-level values and adds absent keys; nothing is merged. A changed
  // `tool_input` of only `command` therefore drops whatever other keys the captured one had.
  for (const auto& [key, value] : changes.items()) payload[key] = value;
  return payload.dump();
}

// Waits until the process is blocked reading its standard input (the
// kernel's view of the call it sleeps in: number, then the first argument).
bool wait_until_reading_stdin(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The descriptor is part of the match: where SYS_read is 0 the line must begin "0 0x0 ", so a
  // read on descriptor 3, "0 0x3 ", does not count.
  const std::string expected = std::to_string(SYS_read) + " 0x0 ";
  while (std::chrono::steady_clock::now() < deadline) {
    // Opened afresh on each pass, because the kernel produces the text when the file is read. If
    // it cannot be read, `line` stays empty and polling goes on.
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(in, line);
    if (line.rfind(expected, 0) == 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Gives each test its own host and an empty data folder. The hook processes reach that host
// through the same folder, passed as PIVRA_DATA_DIR, so cards live in the host and outlast the
// short runs that post them.
class HookedAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart. Tests within one process
    // reuse the path, which is why it is cleared both before and after each one.
    dir_ = fs::path(::testing::TempDir()) / ("agent-hook-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    host_ = std::make_unique<TestHost>(std::vector<std::string>{}, dir_.string());
  }
  void TearDown() override {
    // The host goes first, since it was started on this folder and must not be using it while it
    // is deleted.
    host_.reset();
    fs::remove_all(dir_);
  }

  test::EnvChanges env() const { return {{"PIVRA_DATA_DIR", dir_.string()}}; }

  // Returns while the hook is still running, so a caller must wait for a card before acting on it.
  // The arguments follow the subcommand: {"claude", "--wait", "1"} runs `agent-hook claude --wait
  // 1`.
  std::unique_ptr<ChildProcess> start_hook(const std::string& payload, std::vector<std::string> args = {"claude"}) {
    args.insert(args.begin(), "agent-hook");
    auto child = std::make_unique<ChildProcess>(test::pivra_path(), args, env());
    child->write_stdin(payload);
    // The hook reads until end of input or 1 MiB, so a short payload is only complete once the
    // pipe is closed.
    child->close_stdin();
    return child;
  }

  // Blocks until the hook ends, so with a permission payload it returns only after a press, a
  // timeout or the loss of the card.
  ChildProcess::Finished run_hook(const std::string& payload, std::vector<std::string> args = {"claude"}) {
    return start_hook(payload, std::move(args))->finish();
  }

  json cards() { return json::parse(host_->command("list")); }

  // Takes a copy of the card as it is at this moment and does not wait. Use it once the run that
  // changes the card has ended; otherwise use wait_for_card.
  std::optional<json> card(const std::string& id) {
    for (const auto& each : cards()) {
      if (each["id"] == id) return each;
    }
    return std::nullopt;
  }

  // Waits until the card shows with `subtitle` (any subtitle when empty).
  std::optional<json> wait_for_card(const std::string& id, const std::string& subtitle = "") {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      // The subtitle tells two cards with the same id apart, which is needed when a newer request
      // replaces an older one.
      if (auto found = card(id); found && (subtitle.empty() || (*found)["subtitle"] == subtitle)) return found;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  fs::path dir_;
  std::unique_ptr<TestHost> host_;
};

// Both buttons run against one host, so the second pass also shows that an answered question
// leaves nothing behind that disturbs the next.
TEST_F(HookedAgent, PermissionAnsweredFromTheIsland) {
  for (const auto& [button, line] : {std::pair{"allow", allow_line}, std::pair{"deny", deny_line}}) {
    auto hook = start_hook(fixture("claude-PermissionRequest.json"));
    const auto shown = wait_for_card(ask_card);
    ASSERT_TRUE(shown) << button;
    EXPECT_EQ((*shown)["title"], "shop: Claude asks");
    EXPECT_EQ((*shown)["subtitle"], "Run rm -rf build");
    EXPECT_EQ((*shown)["actions"].size(), 2u);
    EXPECT_EQ(host_->command(std::string("press ") + ask_card + " " + button), "ok");
    const auto done = hook->finish();
    EXPECT_EQ(done.exit_code, 0);
    EXPECT_EQ(done.out, line + "\n");
    EXPECT_EQ(done.err, "");
    // A pressed run only prints its decision and sends no delete, so the press itself must have
    // taken the card off the island.
    EXPECT_FALSE(card(ask_card));
  }
}

// With a wait of 0 the deadline is the current instant, so the card is posted and then withdrawn
// at once. Both waits must end in the timed-out branch, which deletes the card and prints nothing.
TEST_F(HookedAgent, UnansweredPermissionCardIsTakenBack) {
  for (const char* wait : {"1", "0"}) {
    const auto done = run_hook(fixture("claude-PermissionRequest.json"), {"claude", "--wait", wait});
    EXPECT_EQ(done.exit_code, 0) << wait;
    EXPECT_EQ(done.out, "") << wait;
    EXPECT_EQ(done.err, "") << wait;
    EXPECT_FALSE(card(ask_card)) << wait;
  }
}

// The wait is 2^64 - 1 seconds, the largest value the parameter holds. deadline_after finds no
// room for it and returns none, so the run takes the wait without a limit.
TEST_F(HookedAgent, LongestWaitStillWaits) {
  // A deadline past the clock's range means no deadline, not an instant one.
  auto hook = start_hook(fixture("claude-PermissionRequest.json"), {"claude", "--wait", "18446744073709551615"});
  ASSERT_TRUE(wait_for_card(ask_card));
  // Long enough for a deadline that had wrapped into the past to end the run and remove the card
  // before the checks below.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(hook->has_ended());
  EXPECT_TRUE(card(ask_card));
  EXPECT_EQ(host_->command("press " + ask_card + " allow"), "ok");
  const auto done = hook->finish();
  EXPECT_EQ(done.out, allow_line + "\n");
}

// Two runs of one session share a card id, so the id alone cannot say whose question is showing.
// Each run follows the card it posted itself.
TEST_F(HookedAgent, PressAnswersOnlyTheRequestItWasMeantFor) {
  auto first = start_hook(fixture("claude-PermissionRequest.json"));
  ASSERT_TRUE(wait_for_card(ask_card, "Run rm -rf build"));

  // A second request of the same session replaces the card before the press.
  auto second = start_hook(
      payload_with("claude-PermissionRequest.json", {{"tool_input", {{"command", "git push --force"}}}}));
  // Waiting for the new subtitle matters: the first card has the same id, and would satisfy a
  // plain wait before the second request had arrived.
  ASSERT_TRUE(wait_for_card(ask_card, "Run git push --force"));

  // Nothing has been pressed yet, so this returns only because the replacement itself ended the
  // first run's wait.
  const auto first_done = first->finish();
  EXPECT_EQ(first_done.exit_code, 0);
  EXPECT_EQ(first_done.out, "");
  EXPECT_EQ(first_done.err, "");
  EXPECT_TRUE(card(ask_card)) << "the replaced run must not take the newer card away";

  EXPECT_EQ(host_->command("press " + ask_card + " deny"), "ok");
  const auto second_done = second->finish();
  EXPECT_EQ(second_done.out, deny_line + "\n");
}

// The later event runs as a separate process and deletes the card on the island. The waiting run
// learns of it through its event stream and ends without a decision, leaving the agent's own
// prompt to settle the matter.
TEST_F(HookedAgent, CardDeletedByALaterEventEndsTheWait) {
  auto waiting = start_hook(fixture("claude-PermissionRequest.json"));
  ASSERT_TRUE(wait_for_card(ask_card));
  const auto later = run_hook(fixture("claude-PostToolUse.json"));
  EXPECT_EQ(later.out, "");
  const auto done = waiting->finish();
  EXPECT_EQ(done.exit_code, 0);
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "");
}

// Crosses three events with three moments relative to the question. What counts is when the
// event's run began, not when its delete arrives: a run begun before the card must spare it, one
// begun after may remove it.
TEST_F(HookedAgent, EventsNeverTakeAQuestionPostedAfterTheyBegan) {
  enum class Moment { before_card, after_card, after_press };
  struct Case {
    const char* event;
    Moment moment;
  };
  const Case cases[] = {
      {"claude-PreToolUse.json", Moment::before_card},  {"claude-PostToolUse.json", Moment::before_card},
      {"claude-Stop.json", Moment::before_card},        {"claude-PreToolUse.json", Moment::after_card},
      {"claude-PostToolUse.json", Moment::after_card},  {"claude-Stop.json", Moment::after_card},
      {"claude-PreToolUse.json", Moment::after_press},  {"claude-PostToolUse.json", Moment::after_press},
      {"claude-Stop.json", Moment::after_press},
  };
  for (const auto& c : cases) {
    const std::string trace = std::string(c.event) + " moment " + std::to_string(static_cast<int>(c.moment));
    SCOPED_TRACE(trace);
    // All cases share one host, so each must start without a question card; a leftover would
    // satisfy the wait below too early.
    ASSERT_FALSE(card(ask_card));

    // Started before the card: the run has begun and waits for its payload
    // while the permission run posts; its delete then reaches the island late.
    std::unique_ptr<ChildProcess> early;
    if (c.moment == Moment::before_card) {
      early = std::make_unique<ChildProcess>(test::pivra_path(), std::vector<std::string>{"agent-hook", "claude"}, env());
      // The hook takes its start time before it reads its payload. Once it is seen blocked in that
      // read, the start time is certain to be older than the card posted next.
      ASSERT_TRUE(wait_until_reading_stdin(early->pid()));
    }
    auto asking = start_hook(fixture("claude-PermissionRequest.json"));
    ASSERT_TRUE(wait_for_card(ask_card));

    switch (c.moment) {
    case Moment::before_card: {
      early->write_stdin(fixture(c.event));
      const auto late = early->finish();
      EXPECT_EQ(late.exit_code, 0);
      EXPECT_EQ(late.out, "");
      EXPECT_EQ(late.err, "");
      EXPECT_TRUE(card(ask_card)) << "an event older than the question took it away";
      // The press shows that the surviving card is still tied to the waiting run and not merely
      // still displayed.
      EXPECT_EQ(host_->command("press " + ask_card + " allow"), "ok");
      EXPECT_EQ(asking->finish().out, allow_line + "\n");
      break;
    }
    case Moment::after_card: {
      // The user answered in the agent's own prompt and the agent went on.
      EXPECT_EQ(run_hook(fixture(c.event)).out, "");
      EXPECT_FALSE(card(ask_card));
      const auto quiet = asking->finish();
      EXPECT_EQ(quiet.exit_code, 0);
      EXPECT_EQ(quiet.out, "");
      EXPECT_EQ(quiet.err, "");
      break;
    }
    case Moment::after_press: {
      EXPECT_EQ(host_->command("press " + ask_card + " deny"), "ok");
      EXPECT_EQ(asking->finish().out, deny_line + "\n");
      // The press has already removed the card, so this event finds no question to take away and
      // must still end quietly.
      const auto after = run_hook(fixture(c.event));
      EXPECT_EQ(after.exit_code, 0);
      EXPECT_EQ(after.out, "");
      EXPECT_FALSE(card(ask_card));
      break;
    }
    }
  }
}

// Every event is a new process, so nothing is remembered between them except the session card. The
// hook reads that card back to learn when the turn started.
TEST_F(HookedAgent, SessionCardFollowsTheTurn) {
  ASSERT_EQ(run_hook(fixture("claude-UserPromptSubmit.json")).out, "");
  const auto thinking = card(session_card);
  ASSERT_TRUE(thinking);
  EXPECT_EQ((*thinking)["title"], "shop");
  EXPECT_EQ((*thinking)["subtitle"], "Claude " + dot + " Thinking\xE2\x80\xA6");
  EXPECT_EQ((*thinking)["template"], "progress");
  EXPECT_EQ((*thinking)["source"], "claude-code");

  ASSERT_EQ(run_hook(fixture("claude-PreToolUse.json")).out, "");
  const auto running = card(session_card);
  ASSERT_TRUE(running);
  EXPECT_EQ((*running)["subtitle"], "Claude " + dot + " Running rm -rf build");
  EXPECT_EQ((*running)["started_at"], (*thinking)["started_at"]);  // the same turn

  ASSERT_EQ(run_hook(fixture("claude-Stop.json")).out, "");
  const auto done = card(session_card);
  ASSERT_TRUE(done);
  const std::string subtitle = (*done)["subtitle"];
  // The elapsed time varies from run to run, so only the text before and after it is checked.
  EXPECT_EQ(subtitle.rfind("Done in ", 0), 0u) << subtitle;
  // Nine bytes: a space, the two-byte dot and the six characters of " Done.".
  EXPECT_EQ(subtitle.substr(subtitle.size() - 9), " " + dot + " Done.");
  EXPECT_EQ((*done)["template"], "status");
  EXPECT_EQ((*done)["state"], "success");

  const auto ended = run_hook(fixture("claude-SessionEnd.json"));
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.err, "");
  EXPECT_FALSE(card(session_card));
}

// The cases stop at different points: an unknown agent before the payload is read, unusable text
// at parsing, and a payload with an `agent_id` only after the session card has been looked up. All
// must look the same from outside.
TEST_F(HookedAgent, EventsThatChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string payload;
  };
  const Case cases[] = {
      {{"foo"}, fixture("claude-UserPromptSubmit.json")},
      {{"claude"}, ""},
      {{"claude"}, "not json"},
      {{"claude"}, "\xEF\xBB\xBF" + fixture("claude-UserPromptSubmit.json")},
      {{"claude"}, payload_with("claude-UserPromptSubmit.json", {{"agent_id", "sub-1"}})},
      {{"claude"}, fixture("claude-SessionStart.json")},
  };
  for (const auto& c : cases) {
    const auto done = run_hook(c.payload, c.args);
    EXPECT_EQ(done.exit_code, 0) << c.payload;
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.err, "");
  }
  // Checked once after all the cases, since any card posted by one of them would still be listed
  // here.
  EXPECT_EQ(cards(), json::array());

  // A payload argument is used instead of standard input, and `hook` with an
  // agent's name runs the same command.
  auto hook = std::make_unique<ChildProcess>(
      test::pivra_path(), std::vector<std::string>{"hook", "Claude", fixture("claude-UserPromptSubmit.json")}, env());
  const auto done = hook->finish();
  EXPECT_EQ(done.exit_code, 0);
  EXPECT_TRUE(card(session_card));
}

// These payloads come from the source tree's testdata folder, named by event: "BeforeTool" reads
// gemini-BeforeTool.json.
std::string gemini_payload(const std::string& event) {
  std::ifstream in(fs::path(PIVRA_SOURCE_DIR) / "cli/agents/testdata" / ("gemini-" + event + ".json"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(HookedAgent, GeminiSessionThroughItsInstalledCommands) {
  // The tool at a path that needs quoting, set up the way a user does it.
  const fs::path tool = dir_ / "it's a \"$dir\" `x` 100%" / "pivra";
  fs::create_directories(tool.parent_path());
  // The target is made absolute because a relative one would be resolved from the link's own
  // folder.
  fs::create_symlink(fs::absolute(test::pivra_path()), tool);
  const fs::path settings = dir_ / ".gemini" / "settings.json";
  const auto installed = ChildProcess(test::pivra_path(),
                                      {"agents", "install", "--agent", "gemini", "--settings", settings.string(),
                                       "--exe", tool.string()},
                                      env())
                             .finish();
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  // Read back from the written file, so the test runs the commands exactly as they were stored,
  // quoting included.
  const json hooks = json::parse(std::ifstream(settings))["hooks"];

  // Gemini CLI runs each entry's command with bash -c, the payload on standard input.
  const auto run_event = [&](const std::string& event) {
    // The event must have an entry in the installed settings: `hooks` is const, and indexing a
    // const json object requires the key to exist.
    const std::string command = hooks[event][0]["hooks"][0]["command"];
    ChildProcess shell("/bin/bash", {"-c", command}, env());
    shell.write_stdin(gemini_payload(event));
    const auto done = shell.finish();
    EXPECT_EQ(done.exit_code, 0) << event << " " << done.err;
    EXPECT_EQ(done.out, "") << event;
    EXPECT_EQ(done.err, "") << event;
  };
  const std::string gemini_card = "agent.gemini.8d3c2f517a4e";

  run_event("BeforeAgent");
  ASSERT_TRUE(card(gemini_card));
  EXPECT_EQ((*card(gemini_card))["subtitle"], "Gemini " + dot + " Thinking\xE2\x80\xA6");
  EXPECT_EQ((*card(gemini_card))["source"], "gemini-cli");
  run_event("BeforeTool");
  EXPECT_EQ((*card(gemini_card))["subtitle"], "Gemini " + dot + " Running npm test");

  // This run ends although the question stays open, because Gemini's card is for display only and
  // nobody waits for a press. That is why it carries no actions.
  run_event("Notification");
  const auto asked = card(gemini_card + ".ask");
  ASSERT_TRUE(asked);
  EXPECT_EQ((*asked)["title"], "shop: Gemini asks");
  EXPECT_EQ((*asked)["subtitle"], "Run npm test " + dot + " Answer in the terminal");
  EXPECT_FALSE(asked->contains("actions"));

  // Answered in the terminal: the tool runs and its end takes the card away.
  run_event("AfterTool");
  EXPECT_FALSE(card(gemini_card + ".ask"));
  run_event("AfterAgent");
  const std::string done = (*card(gemini_card))["subtitle"];
  EXPECT_EQ(done.rfind("Done in ", 0), 0u) << done;
  // Cuts from the first dot, which skips the varying duration and leaves the agent's closing
  // message.
  EXPECT_EQ(done.substr(done.find(dot)), dot + " All 12 tests pass.");
  run_event("SessionEnd");
  // An empty list shows that neither the session card nor a question card outlives the session.
  EXPECT_EQ(cards(), json::array());
}

// Covers three ways of having no app: a refused connection, a listener that does not respond, and
// a data folder with nothing to connect to. Each is tried with an event that would wait for an
// answer and one that would not.
TEST(AgentHookWithoutApp, EndsQuietlyAndQuickly) {
  // Nothing listens on a port that was just released.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the kernel picks a free one at bind; getsockname then reads back
  // which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  const std::string closed_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  test::SilentListener silent;
  // With the queue full, a connection attempt is left hanging instead of refused, so only the
  // hook's own limit can end it.
  silent.fill_queue();
  const std::string silent_url = "http://127.0.0.1:" + std::to_string(silent.port());

  const fs::path no_data = fs::path(::testing::TempDir()) / "agent-hook-no-app";
  const std::vector<test::EnvChanges> setups = {
      {{"PIVRA_URL", closed_url}, {"PIVRA_TOKEN", "t"}},
      {{"PIVRA_URL", silent_url}, {"PIVRA_TOKEN", "t"}},
      {{"PIVRA_DATA_DIR", no_data.string()}},
  };
  for (const auto& env : setups) {
    for (const char* name : {"claude-PermissionRequest.json", "claude-UserPromptSubmit.json"}) {
      ChildProcess hook(test::pivra_path(), {"agent-hook", "claude"}, env);
      hook.write_stdin(fixture(name));
      const auto done = hook.finish();
      EXPECT_EQ(done.exit_code, 0) << name;
      EXPECT_EQ(done.out, "") << name;
      EXPECT_EQ(done.err, "") << name;
      // Refused at once, or given up after the hook's 300 ms connect limit:
      // well under the usual 2 s limit even on a loaded machine.
      EXPECT_LT(done.seconds, 1.9) << name << " " << env.begin()->second.value_or("");
    }
  }
}

} // namespace
} // namespace pivra::cli
