/*
 * Tests the agents' fixed texts, the parsing of names and lists, the choice of settings folders
 * from the environment, and the reading of the hooks switch in Codex's config. The parsers and the
 * switch are driven by tables whose rows print their input on failure. The path test is one
 * sequence that changes the environment step by step, so its lines depend on those before them and
 * cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/agents/agent.h"
#include "core/agents/agent_paths.h"
#include "core/agents/codex_config.h"
#include "core/agents/scoped_env.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

TEST(AgentTexts, FixedTextsOfEachAgent) {
    EXPECT_EQ(agent_name(Agent::codex), "codex");
    EXPECT_EQ(agent_display_name(Agent::gemini), "Gemini");
    EXPECT_EQ(agent_long_name(Agent::claude), "Claude Code");
    EXPECT_EQ(agent_source(Agent::codex), "codex-cli");
    EXPECT_EQ(agent_icon(Agent::gemini), "builtin:sparkles");
}

TEST(ParseAgentName, AcceptedSpellings) {
    struct Case { const char* text; std::optional<Agent> agent; };
    // Refused spellings stand beside accepted ones: a space or an underscore in place of the
    // hyphen is not a name, and "all" belongs to the list parser alone.
    const Case cases[] = {
        {"claude", Agent::claude},       {"CLAUDECODE", Agent::claude},  {"claude-code", Agent::claude},
        {" Codex-CLI\t", Agent::codex},  {"codex", Agent::codex},        {"gemini-cli", Agent::gemini},
        {"\xE2\x80\x83gemini", Agent::gemini},  // an em space is white space too
        {"claude code", std::nullopt},   {"all", std::nullopt},          {"", std::nullopt},
        {"claude_code", std::nullopt},   {"gemini-CLI ", Agent::gemini},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_agent_name(c.text), c.agent) << c.text;
}

TEST(ParseAgentList, ChoicesAndErrors) {
    using K = AgentChoiceKind;
    const std::vector<Agent> three = {Agent::claude, Agent::codex, Agent::gemini};
    struct Case { const char* text; std::optional<AgentChoice> choice; const char* error; };
    // Rows hold either a choice or an error text. The error rows show that the piece is quoted
    // untrimmed, as in ' bard ', although the spaces around it are ignored when the name is
    // compared.
    const Case cases[] = {
        {"ALL", AgentChoice{K::all, three}, nullptr},
        {"  all ", AgentChoice{K::all, three}, nullptr},
        {"   ", AgentChoice{}, nullptr},
        {"", AgentChoice{}, nullptr},
        {"codex, gemini", AgentChoice{K::list, {Agent::codex, Agent::gemini}}, nullptr},
        {"gemini,gemini", AgentChoice{K::list, {Agent::gemini, Agent::gemini}}, nullptr},
        {"claude,", std::nullopt, "unknown agent '' (use claude, codex, gemini or all)"},
        {"all,codex", std::nullopt, "unknown agent 'all' (use claude, codex, gemini or all)"},
        {"claude, bard ,codex", std::nullopt, "unknown agent ' bard ' (use claude, codex, gemini or all)"},
    };
    for (const auto& c : cases) {
        auto result = parse_agent_list(c.text);
        if (c.choice) {
            ASSERT_TRUE(result.ok()) << c.text;
            EXPECT_EQ(*result, *c.choice) << c.text;
        } else {
            // Stops the test before error() is called on a result that holds a choice.
            ASSERT_FALSE(result.ok()) << c.text;
            EXPECT_EQ(result.error().message, c.error) << c.text;
        }
    }
}

TEST(AgentPaths, HomeAndAgentVariables) {
    ScopedEnv env;
    // The agents' own variables win over the home folder, so values set on the machine running the
    // test would break the home checks below.
    env.unset("CLAUDE_CONFIG_DIR");
    env.unset("CODEX_HOME");
    env.unset("GEMINI_CLI_HOME");

    // USERPROFILE absent: HOME is the home folder.
    env.unset("USERPROFILE");
    env.set("HOME", "/h");
    EXPECT_EQ(user_home(), fs::path("/h"));
    EXPECT_EQ(agent_settings_path(Agent::claude), fs::path("/h/.claude/settings.json"));
    EXPECT_EQ(agent_settings_path(Agent::codex), fs::path("/h/.codex/hooks.json"));
    EXPECT_EQ(agent_settings_path(Agent::gemini), fs::path("/h/.gemini/settings.json"));

    // An empty CODEX_HOME counts as not set.
    env.set("CODEX_HOME", "");
    EXPECT_EQ(codex_home(), fs::path("/h/.codex"));

    // USERPROFILE wins over HOME.
    env.set("USERPROFILE", "/profile");
    EXPECT_EQ(user_home(), fs::path("/profile"));

    // An empty USERPROFILE means no home, even with HOME set; the agents'
    // own variables still work.
    env.set("USERPROFILE", "");
    EXPECT_EQ(user_home(), std::nullopt);
    EXPECT_EQ(agent_settings_path(Agent::claude), std::nullopt);
    // CODEX_HOME is still empty from the earlier step, so codex_home falls back to the home
    // folder, and there is none.
    EXPECT_EQ(agent_home(Agent::codex), std::nullopt);
    env.set("CLAUDE_CONFIG_DIR", "/c");
    env.set("CODEX_HOME", "/x");
    // The space and the two-byte character must come through unchanged, and ".gemini" is expected
    // below this folder, while "/c" and "/x" are used directly.
    env.set("GEMINI_CLI_HOME", "/g \xC3\xA9");
    EXPECT_EQ(agent_settings_path(Agent::claude), fs::path("/c/settings.json"));
    EXPECT_EQ(agent_settings_path(Agent::codex), fs::path("/x/hooks.json"));
    EXPECT_EQ(agent_home(Agent::gemini), fs::path("/g \xC3\xA9/.gemini"));
    EXPECT_EQ(agent_settings_path(Agent::gemini), fs::path("/g \xC3\xA9/.gemini/settings.json"));
}

// The switch counts only as hooks or codex_hooks inside the features table, or as the dotted
// features.hooks. A subtable such as [features.extra] ends that table, and the value must be the
// bare word false: the quoted "false" and the capitalised False do not switch anything off.
TEST(CodexConfig, HooksSwitchedOff) {
    struct Case { const char* text; bool disabled; };
    const Case cases[] = {
        {"[features]\nhooks = false # off for now\n", true},
        {"features.hooks = false\n[other]\n", true},
        {"[features]\ncodex_hooks=false", true},
        {"[[features]]\r\nhooks = false\r\n", true},
        {"[ features ]\nhooks\t=\tfalse\n", true},
        {"hooks = false\n", false},
        {"[features.extra]\nhooks = false\n", false},
        {"[features]\nhooks = \"false\"\n", false},
        {"[features]\n\"hooks\" = false\n", false},
        {"[features]\nhooks = False\n", false},
        {"[features]\nhooks = true\n", false},
        {"[features] # comment\nhooks = false\n", true},
        {"[features]\nhooks = false\nhooks = true\n", true},  // a later line never switches them back on
        {"[features]\nname = \"a#b\"\nhooks = false\n", true},
        {"[features]\n# hooks = false\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(codex_config_disables_hooks(c.text), c.disabled) << c.text;
}

TEST(CodexConfig, ReadsTheFileBesideTheHooks) {
    const fs::path dir = fs::path(::testing::TempDir()) / "codex-config";
    // Clears what an aborted earlier run may have left, since a config.toml already there would
    // spoil the missing-file check.
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(codex_hooks_disabled(dir).value(), false);  // missing file
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line reads it.
    std::ofstream(dir / "config.toml") << "[features]\nhooks = false\n";
    EXPECT_EQ(codex_hooks_disabled(dir).value(), true);
    // Opening the file again truncates it. The switch is still in the text, but the stray byte
    // 0xFF makes the file invalid UTF-8, and the answer goes back to false without an error.
    std::ofstream(dir / "config.toml") << "[features]\nhooks = false\n\xFF\n";
    EXPECT_EQ(codex_hooks_disabled(dir).value(), false);  // not UTF-8
    fs::remove_all(dir);
}

} // namespace
} // namespace pivra
