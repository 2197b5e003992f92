/*
 * Runs the three agent commands through the real dispatcher with a fake app and a home directory
 * made for the test. It checks the replies and, after refusals, that nothing was written to that
 * home.
 */
#include "app/agents/agent_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/shell/dispatch.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/agent_home.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct AgentCommands : ::testing::Test {
  void SetUp() override {
    // The finder reads the member at each call, so a test can take the tool away after
    // registration.
    register_agent_commands(table, [this] { return tool; });
  }

  CommandResult call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "settings",
                               [&](CommandResult r) { reply = std::move(r); }));
    // The commands are queued, so the reply can come after invoke_handler has returned; the shell
    // runs until the callback has filled it.
    EXPECT_TRUE(fake.shell->run_until([&] { return reply.has_value(); }));
    return reply.value_or(command_failed("no reply"));
  }

  AgentHome agent_home;
  // Initialised from agent_home, so it must stay declared after it.
  const fs::path home = agent_home.path();
  std::optional<fs::path> tool = fs::path("/opt/pivra/bin/pivra");
  test::FakeApp fake;
  CommandTable table;
};

TEST_F(AgentCommands, SwitchesAndStatus) {
  auto status = call("get_agents_status");
  ASSERT_TRUE(status);
  EXPECT_EQ(Json::parse(status->json)["claude"], false);
  EXPECT_EQ(Json::parse(status->json)["settings_file"], (home / ".claude" / "settings.json").string());

  auto gemini = call("set_agent_hooks", {{"agent", "gemini"}, {"enabled", true}});
  ASSERT_TRUE(gemini) << gemini.error().sentence;
  EXPECT_EQ(Json::parse(gemini->json)["gemini"], true);
  EXPECT_EQ(Json::parse(gemini->json)["gemini_found"], true);

  auto claude = call("set_claude_hooks", {{"enabled", true}});
  ASSERT_TRUE(claude);
  EXPECT_EQ(Json::parse(claude->json)["claude"], true);
  auto off = call("set_claude_hooks", {{"enabled", false}});
  ASSERT_TRUE(off);
  EXPECT_EQ(Json::parse(off->json)["claude"], false);
}

TEST_F(AgentCommands, Refusals) {
  auto unknown = call("set_agent_hooks", {{"agent", "bard"}, {"enabled", true}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().sentence, "unknown agent: bard");

  tool.reset();
  auto missing_tool = call("set_agent_hooks", {{"agent", "codex"}, {"enabled", true}});
  ASSERT_FALSE(missing_tool);
  EXPECT_EQ(missing_tool.error().sentence, "the pivra command-line tool is not installed with this copy of Pivra");
  EXPECT_EQ(Json::parse(call("get_agents_status")->json)["available"], false);

  // Without enabled the call is refused on its arguments. Neither this nor the refusal for the
  // missing tool may leave a .codex directory behind.
  EXPECT_FALSE(call("set_agent_hooks", {{"agent", "codex"}}));
  EXPECT_FALSE(fs::exists(home / ".codex"));
}

} // namespace
} // namespace pivra
