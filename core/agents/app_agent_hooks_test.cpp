/*
 * Exercises the switch and the status report against settings files under a test home folder. One
 * test follows Claude Code and Codex through on and off and checks the exact JSON written; the
 * other goes through the refusals and checks that they leave no folder behind. Steps within a test
 * build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/agents/app_agent_hooks.h"
#include "core/agents/scoped_env.h"
#include "core/testing/agent_home.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// home_ is read from agent_home_, and members are built in the order they are declared, so
// agent_home_ has to stay above it.
class AppAgentHooks : public ::testing::Test {
protected:
    AgentHome agent_home_;
    const fs::path home_ = agent_home_.path();
    ScopedEnv env_;
    const fs::path exe_ = "/opt/pivra/bin/pivra";
};

TEST_F(AppAgentHooks, SwitchOnAndOff) {
    const AgentsStatus before = agents_status(exe_);
    // The whole text is compared, which pins the key order as well as the values. settings_file is
    // filled in although nothing has been installed yet.
    EXPECT_EQ(agents_status_json(before).dump(),
              R"({"available":true,"claude":false,"settings_file":")" + (home_ / ".claude/settings.json").string() +
                  R"(","codex":false,"codex_found":false,"gemini":false,"gemini_found":false})");

    auto on = set_agent_hooks_impl("claude", true, exe_);
    ASSERT_TRUE(on) << on.error().message;
    EXPECT_TRUE(on->claude);
    const json settings = json::parse(read_test_file(home_ / ".claude/settings.json"));
    // Nine is the length of claude_events, so this number changes with that table.
    EXPECT_EQ(settings["hooks"].size(), 9u);
    // The timeout of 75 is the 60 second wait plus 15.
    EXPECT_EQ(settings["hooks"]["PermissionRequest"][0]["hooks"][0].dump(),
              R"({"type":"command","command":"/opt/pivra/bin/pivra","args":["agent-hook","claude","--wait","60"],"timeout":75})");

    auto codex = set_agent_hooks_impl("codex", true, exe_);
    ASSERT_TRUE(codex);
    EXPECT_TRUE(codex->codex);
    EXPECT_TRUE(codex->codex_found);

    auto off = set_agent_hooks_impl("claude", false, exe_);
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->claude);
    // Removing Claude Code's entries must leave those of Codex in place.
    EXPECT_TRUE(off->codex);
}

// A wrong capital and a leading space show that names are matched exactly; the second message has
// two spaces because the name brings its own.
TEST_F(AppAgentHooks, Refusals) {
    struct Case { const char* agent; bool enabled; bool with_exe; const char* error; };
    const Case cases[] = {
        {"Claude", true, true, "unknown agent: Claude"},
        {" codex", false, true, "unknown agent:  codex"},
        {"gemini", true, false, "the pivra command-line tool is not installed with this copy of Pivra"},
    };
    for (const auto& c : cases) {
        auto result = set_agent_hooks_impl(c.agent, c.enabled, c.with_exe ? std::optional(exe_) : std::nullopt);
        ASSERT_FALSE(result) << c.agent;
        EXPECT_EQ(result.error().message, c.error);
    }
    // The refusal for the absent tool comes before anything is written, so no folder appears.
    EXPECT_FALSE(fs::exists(home_ / ".gemini"));

    // Switching off a missing file succeeds without writing.
    auto off = set_agent_hooks_impl("gemini", false, std::nullopt);
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->available);
    EXPECT_FALSE(fs::exists(home_ / ".gemini"));

    env_.set("USERPROFILE", "");
    auto homeless = set_agent_hooks_impl("claude", true, exe_);
    ASSERT_FALSE(homeless);
    EXPECT_EQ(homeless.error().message, "could not find that tool's settings folder");
    // Without a settings path the key is still present and holds null.
    EXPECT_EQ(agents_status_json(agents_status(std::nullopt))["settings_file"], nullptr);
}

} // namespace
} // namespace pivra
