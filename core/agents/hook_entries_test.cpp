/*
 * Tests the hook entries by running them: entries built for an agent are started through real
 * shells, and a small script in place of the tool records the argument vector it receives.
 * Comparing that record with the expected words shows that quoting survives the shell, which
 * comparing strings alone would not. The later tests drive the same entries through settings files
 * in temporary folders: install, repoint, then remove. They compare the counts returned with the
 * number of events in the agent's table and then read the file back.
 */
#include "core/agents/hook_entries.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "core/agents/agent_hooks.h"
#include "core/agents/settings_file.h"
#include "core/testing/temp_folder.h"

extern char** environ;

namespace pivra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// A stand-in for the tool: records the argument vector it was started with,
// each word followed by a NUL byte, in the file "argv" beside itself.
constexpr std::string_view stand_in_script = "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"${0%/*}/argv\"\n";

// A word counts only once its NUL is found, so text after the last NUL is dropped and an empty
// file gives no words. Two NULs in a row give an empty word: "a\0\0b\0" becomes "a", "", "b", so
// an empty argument would show up in the comparison.
std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Starts argv[0] with this process's environment and waits for it to end. posix_spawn does not
// search PATH, so argv[0] has to be a path and argv must not be empty. The result is the exit
// code, or -1 when the start failed or a signal ended the child.
int run_program(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
    // posix_spawn finds the end of the argument vector by this null pointer. The other pointers
    // borrow from the strings in argv, which outlive the call.
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The words the entry's agent would hand to the program: Claude Code keeps the
// program and its arguments apart; the others hold a whole command line.
std::vector<std::string> shell_run(const std::string& shell, const json& entry) {
    if (entry.contains("args")) {
        // With sh -c, the first word after the script becomes $0 and the rest become "$@", so the
        // path and arguments reach the program without being parsed as shell text. exec replaces
        // the shell, and the exit code is then the program's own.
        std::vector<std::string> argv = {shell, "-c", "exec \"$0\" \"$@\"", entry["command"].get<std::string>()};
        for (const auto& word : entry["args"]) argv.push_back(word.get<std::string>());
        return argv;
    }
    // Here the shell parses the whole command line itself, so the quoting done by
    // hook_command_line is what gets tested.
    return {shell, "-c", entry["command"].get<std::string>()};
}

TEST(HookCommands, EveryShellStartsExactlyThatProgram) {
    const TempFolder root;
    // The names hold characters that a shell would split, expand or treat as operators if the
    // quoting failed. The last one puts the words " agent-hook " inside the path itself, where
    // they must not confuse the recognition rule. The UTF-8 literal is cut before "d" because a
    // hex escape would otherwise take that letter as a further digit.
    const std::vector<std::string> folders = {
        "plain",
        "with space and trailing space ",
        "it's ''twice''",
        "say \"hi\" at 100%",
        "$HOME ${PATH} $(false) `false`",
        "back\\slash\\",
        "semi;pipe|amp&lt<gt>star*?[a]~#",
        "\xC3\xBCn\xC3\xAF c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93",
        "x agent-hook claude",
    };
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        const fs::path program = root.path() / folder / "pivra";
        write_test_file(program, stand_in_script);
        // Without the execute bit the shell could not start the script by its path.
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

        for (const Agent agent : {Agent::claude, Agent::codex, Agent::gemini}) {
            const std::string name(agent_name(agent));
            auto entries = build_hook_entries(agent, program.string(), 45);
            ASSERT_TRUE(entries) << name;
            for (const auto& [event, entry] : *entries) {
                EXPECT_TRUE(agent_hook_rule(agent)(entry)) << name << " " << entry.dump();
            }
            // Every entry of an agent starts the program the same way; the
            // permission entry (Gemini's last one) also carries the wait.
            const auto permission = std::find_if(entries->begin(), entries->end(),
                                                 [](const HookEntry& e) { return e.first == "PermissionRequest"; });
            const json& entry = permission != entries->end() ? permission->second : entries->back().second;
            std::vector<std::string> expected = {program.string(), "agent-hook", name};
            // The 45 given to build_hook_entries must come back as a separate word after "--wait".
            if (permission != entries->end()) expected.insert(expected.end(), {"--wait", "45"});
            for (const std::string shell : {"/bin/sh", "/bin/bash"}) {
                // The record of the previous shell or agent must go first; otherwise a start that
                // failed to write one could be compared with an old file and pass.
                fs::remove(program.parent_path() / "argv");
                EXPECT_EQ(run_program(shell_run(shell, entry)), 0) << shell << " " << entry.dump();
                EXPECT_EQ(split_at_nul(read_test_file(program.parent_path() / "argv")), expected)
                    << shell << " " << entry.dump();
            }
        }
    }
}

TEST(HookCommands, LineBreakInThePathIsRefused) {
    const TempFolder folder;
    const std::string exe = "/opt/two\nlines/pivra";
    for (const Agent agent : {Agent::claude, Agent::codex, Agent::gemini}) {
        // Each agent gets a settings folder that does not exist yet, so the last check shows that
        // the path is refused before anything is created on disk.
        const fs::path settings = folder.path() / std::string(agent_name(agent)) / "settings.json";
        auto refused = install_agent_hooks(agent, settings, exe, 60);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, exe + " contains a line break, which can't be used in a hook command");
        EXPECT_FALSE(fs::exists(settings.parent_path()));
    }
}

TEST(HookCommands, Forms) {
    const std::vector<std::string> args = {"agent-hook", "gemini"};
    EXPECT_EQ(*hook_command_line("/opt/pivra", args), "'/opt/pivra' agent-hook gemini");
    // Inside single quotes sh has no escape, so each quote in the path closes the string, adds an
    // escaped quote and opens it again: o'k becomes o'\''k.
    EXPECT_EQ(*hook_command_line("/o'k/'/pivra", args), "'/o'\\''k/'\\''/pivra' agent-hook gemini");
    // Backslashes, percent signs and double quotes have no meaning inside single quotes, so they
    // pass unchanged.
    EXPECT_EQ(*hook_command_line("C:\\Tools\\50%\\\"pivra\".exe", args),
              "'C:\\Tools\\50%\\\"pivra\".exe' agent-hook gemini");

    // The indexes below follow the agent's event table, so reordering that table moves them.
    // Claude Code's path stays unquoted because its arguments are kept apart. The permission
    // timeout is the wait plus 15: 5 gives 20 here, and 540 gives 555 for Codex CLI.
    auto claude = build_hook_entries(Agent::claude, "/a%b/pivra", 5);
    ASSERT_TRUE(claude);
    ASSERT_EQ(claude->size(), 9u);
    EXPECT_EQ((*claude)[4].first, "PermissionRequest");
    EXPECT_EQ((*claude)[4].second.dump(),
              R"({"type":"command","command":"/a%b/pivra","args":["agent-hook","claude","--wait","5"],"timeout":20})");
    auto codex = build_hook_entries(Agent::codex, "/a%b/pivra", 540);
    ASSERT_TRUE(codex);
    EXPECT_EQ((*codex)[3].second.dump(),
              R"({"type":"command","command":"'/a%b/pivra' agent-hook codex --wait 540","timeout":555})");
    EXPECT_EQ((*codex)[1].second.dump(),
              R"({"type":"command","command":"'/a%b/pivra' agent-hook codex","async":true,"timeout":10})");
    EXPECT_EQ((*codex)[5].second["timeout"], 3);
}

TEST(HookCommands, EntriesOfOlderBuildsAreReplacedAndRemoved) {
    const TempFolder folder;
    struct Case {
        Agent agent;
        const char* old_command;
    };
    // These cover PowerShell's call form, where a quote is doubled, and double-quoted paths with a
    // space, backslashes or different letter case in the program name.
    const Case cases[] = {
        {Agent::gemini, R"(& '/opt/it''s/pivra' agent-hook gemini)"},
        {Agent::gemini, R"(& 'C:\Tools\pivra.exe' agent-hook gemini)"},
        {Agent::codex, R"("/opt/my tools/pivra" agent-hook codex --wait 60)"},
        {Agent::codex, R"("C:\Tools\Pivra.EXE" agent-hook codex)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_command);
        json old = json::object();
        json events = json::object();
        for (const auto event : agent_hook_events(c.agent)) {
            // Each event gets one group with one old entry, so the counts below can be compared
            // directly with the number of events.
            events[std::string(event)] = json::array({json{{"hooks", json::array({json{{"command", c.old_command}}})}}});
        }
        old["hooks"] = std::move(events);
        const fs::path path = folder.path() / "settings.json";
        write_test_file(path, old.dump());

        ASSERT_TRUE(install_agent_hooks(c.agent, path, "/usr/bin/pivra", 60));
        const json upgraded = json::parse(read_test_file(path));
        for (const auto& [event, groups] : upgraded["hooks"].items()) {
            // One group per event means that the old entry was replaced; an install that failed to
            // recognise it would leave two.
            ASSERT_EQ(groups.size(), 1u) << event;
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with".
            EXPECT_EQ(groups[0]["hooks"][0]["command"].get<std::string>().rfind("'/usr/bin/pivra' agent-hook ", 0), 0u)
                << event;
        }

        // The install above rewrote the file, so the old entries are put back before removal is
        // tested on them.
        write_test_file(path, old.dump());
        EXPECT_EQ(*remove_agent_hooks(c.agent, path), agent_hook_events(c.agent).size());
        // Emptied groups and event lists go, but the "hooks" object itself stays.
        EXPECT_EQ(read_test_file(path), "{\n  \"hooks\": {}\n}\n");
    }
}

// What `make install` and `make uninstall` do to hooks set up from the build
// folder: ours follow the installed copy with their words kept, then go; the
// user's own hooks and hooks that find pivra on PATH stay.
TEST(HookCommands, EntriesFollowTheInstalledCopyThenGo) {
    const TempFolder root;
    // The quote in one path and the space in the other make both need quoting. The build copy is
    // not created here: repointing has to work from the path in the entry alone.
    const fs::path build_tool = root.path() / "it's build/app/bin/pivra";
    const fs::path installed_tool = root.path() / "pre fix/lib/pivra/bin/pivra";
    write_test_file(installed_tool, stand_in_script);
    ASSERT_EQ(::chmod(installed_tool.c_str(), 0755), 0);
    const json own_hook = {{"type", "command"}, {"command", "notify-send done"}};
    const fs::path path = root.path() / "settings.json";

    for (const Agent agent : {Agent::claude, Agent::codex, Agent::gemini}) {
        const std::string name(agent_name(agent));
        SCOPED_TRACE(name);
        // nlohmann reads a brace list as an object when every element is a pair that starts with a
        // string, and otherwise as an array. The extra braces therefore make "Stop" a list of one
        // group, whose "hooks" is a list of one entry.
        write_test_file(path, json{{"model", "x"}, {"hooks", {{"Stop", {{{"hooks", {own_hook}}}}}}}}.dump());
        ASSERT_TRUE(install_agent_hooks(agent, path, build_tool.string(), 120));
        json with_bare = json::parse(read_test_file(path));
        const json bare = agent == Agent::claude
                              ? json{{"type", "command"}, {"command", "pivra"}, {"args", {"agent-hook", name}}}
                              : json{{"type", "command"}, {"command", "pivra agent-hook " + name}};
        // The bare entry is added after the install, because the rule for command lines also
        // recognises a bare pivra as ours. It goes last in its list, which the back() calls below
        // rely on.
        with_bare["hooks"]["SessionEnd"].push_back({{"hooks", {bare}}});
        write_test_file(path, with_bare.dump());
        const std::size_t events = agent_hook_events(agent).size();

        // One change per event shows that neither the user's hook nor the bare entry was counted.
        // The second call finds each path already right and changes nothing.
        ASSERT_EQ(*repoint_agent_hooks(agent, path, installed_tool.string()), events);
        EXPECT_EQ(*repoint_agent_hooks(agent, path, installed_tool.string()), 0u);
        const json moved = json::parse(read_test_file(path));
        EXPECT_EQ(moved["model"], "x");
        EXPECT_EQ(moved["hooks"]["Stop"][0]["hooks"][0], own_hook);
        EXPECT_EQ(moved["hooks"]["SessionEnd"].back()["hooks"][0], bare);
        std::size_t running_installed = 0;
        for (const auto& [event, groups] : moved["hooks"].items()) {
            for (const auto& group : groups) {
                // Looking at index 0 is enough because every group in this file holds a single
                // entry.
                const json& entry = group["hooks"][0];
                if (!hook_entry_runs(agent, entry, installed_tool.string())) continue;
                ++running_installed;
                const bool waits = event == "PermissionRequest";
                std::vector<std::string> expected = {installed_tool.string(), "agent-hook", name};
                // Repointing is given no wait, so the 120 can come only from the words kept from
                // the install.
                if (waits) expected.insert(expected.end(), {"--wait", "120"});
                fs::remove(installed_tool.parent_path() / "argv");
                EXPECT_EQ(run_program(shell_run("/bin/sh", entry)), 0) << entry.dump();
                EXPECT_EQ(split_at_nul(read_test_file(installed_tool.parent_path() / "argv")), expected) << entry.dump();
            }
        }
        EXPECT_EQ(running_installed, events);

        // No entry names the build copy after repointing, so removing by that path takes nothing;
        // removing by the installed path takes one entry per event.
        EXPECT_EQ(*remove_agent_hooks_of(agent, path, build_tool.string()), 0u);
        EXPECT_EQ(*remove_agent_hooks_of(agent, path, installed_tool.string()), events);
        const json left = json::parse(read_test_file(path));
        EXPECT_EQ(left["hooks"]["Stop"][0]["hooks"][0], own_hook);
        EXPECT_EQ(left["hooks"]["SessionEnd"].back()["hooks"][0], bare);
        // Only "Stop" and "SessionEnd" still hold entries; the lists that held ours alone are
        // gone.
        EXPECT_EQ(left["hooks"].size(), 2u) << left.dump();
    }
}

} // namespace
} // namespace pivra
