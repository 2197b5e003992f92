/*
 * Drives installing and removing an agent's hooks against real files in a temporary folder, then
 * checks the bytes left on disk. The file tests share one pattern: put text at a path, run an
 * install or a removal, and compare the file, its backup and the earlier temporary names. The
 * observer hook of the settings writer lets two tests act in the middle of a write, one to plant a
 * link and one to end the process. The observer is process-wide, so a test that sets it here in
 * the parent must clear it again. Other tests skip the disk and give the entry recognisers and
 * strippers JSON values directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/agents/agent_hooks.h"
#include "core/agents/hook_entries.h"
#include "core/agents/settings_file.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// PIVRA_SOURCE_DIR has to come from the build; fixtures are found through it and not through a
// path written here.
fs::path testdata(const std::string& name) { return fs::path(PIVRA_SOURCE_DIR) / "core/agents/testdata" / name; }

// Compares with a file in testdata; the actual text is left in the test's
// temporary folder for inspection when they differ.
void expect_golden(const std::string& actual, const std::string& golden) {
    const std::string expected = read_test_file(testdata(golden));
    // The comparison is byte for byte, so spacing, key order and the final line feed all count.
    // The failure is not fatal: the calling test goes on and can report further differing files in
    // the same run.
    if (actual != expected) {
        write_test_file(fs::path(::testing::TempDir()) / golden, actual);
        // TempDir() ends with a separator, so the name can follow it directly.
        ADD_FAILURE() << golden << " differs; actual text written to " << ::testing::TempDir() << golden;
    }
}

class SettingsFiles : public ::testing::Test {
protected:
    // Without an overwrite option copy_file throws when the destination exists, so a test can copy
    // a given fixture only once.
    fs::path copy_fixture(const std::string& name) {
        const fs::path path = dir_ / name;
        fs::copy_file(testdata(name), path);
        return path;
    }

    // Must stay declared before dir_, which is initialised from it; members are built in
    // declaration order.
    TempFolder folder_;
    const fs::path dir_ = folder_.path();
};

TEST_F(SettingsFiles, GoldenInstallReinstallRemove) {
    struct Case {
        Agent agent;
        const char* fixture;
        const char* exe;
        // What the removal after two installs must report. A second install that added to the
        // first one's entries would double it, for example 12 instead of 6 for codex.
        std::size_t removed_after_install;
    };
    // The gemini path holds a space, a straight quote and two curly ones, so the command must be
    // quoted on install and still be recognised as our own on removal; a miss would show as a
    // count below 6.
    const Case cases[] = {
        {Agent::claude, "claude-settings.json", "/opt/pivra/bin/pivra", 9},
        {Agent::codex, "codex-hooks.json", "/opt/pivra/bin/pivra", 6},
        {Agent::gemini, "gemini-settings.json", "/opt/it's \xE2\x80\x99quoted\xE2\x80\x99/pivra", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const fs::path path = copy_fixture(c.fixture);
        // The stem drops only ".json": "codex-hooks.json" gives "codex-hooks", hence
        // "codex-hooks.installed.json" and "codex-hooks.removed.json".
        const std::string base = fs::path(c.fixture).stem().string();

        ASSERT_TRUE(install_agent_hooks(c.agent, path, c.exe, 60));
        const std::string installed = read_test_file(path);
        expect_golden(installed, base + ".installed.json");
        // Has to be checked before the second install, which writes again and so turns the backup
        // into a copy of the installed text.
        EXPECT_EQ(read_test_file(append_to_path(path, ".pivra-backup")), read_test_file(testdata(c.fixture)));
        EXPECT_FALSE(fs::exists(append_to_path(path, ".pivra-tmp")));
        EXPECT_TRUE(agent_hooks_installed(c.agent, path));

        // Installing over an installed file must replace our entries at the same places, giving
        // the same bytes.
        ASSERT_TRUE(install_agent_hooks(c.agent, path, c.exe, 60));
        EXPECT_EQ(read_test_file(path), installed);

        auto removed = remove_agent_hooks(c.agent, path);
        ASSERT_TRUE(removed);
        EXPECT_EQ(*removed, c.removed_after_install);
        const std::string foreign = read_test_file(path);
        expect_golden(foreign, base + ".removed.json");
        EXPECT_FALSE(agent_hooks_installed(c.agent, path));

        // The foreign content survives a full round trip unchanged.
        ASSERT_TRUE(install_agent_hooks(c.agent, path, c.exe, 60));
        ASSERT_TRUE(remove_agent_hooks(c.agent, path));
        EXPECT_EQ(read_test_file(path), foreign);
    }
}

// A number that passed through a double could come back changed, 1e2 as 100.0 for example. The
// last comparison is with the fixture itself, so that fixture must already have the writer's
// layout and hold none of our entries.
TEST_F(SettingsFiles, ForeignNumbersKeepTheirText) {
    const fs::path path = copy_fixture("claude-numbers.json");
    ASSERT_TRUE(install_agent_hooks(Agent::claude, path, "/opt/pivra/bin/pivra", 60));
    expect_golden(read_test_file(path), "claude-numbers.installed.json");
    ASSERT_TRUE(remove_agent_hooks(Agent::claude, path));
    EXPECT_EQ(read_test_file(path), read_test_file(testdata("claude-numbers.json")));
}

// Each refusal must come before the writer is called: neither a backup nor a changed byte may be
// left.
TEST_F(SettingsFiles, RefusedFilesStayUntouched) {
    struct Case {
        Agent agent;
        std::string text;
        std::string error;  // after the path
    };
    const Case cases[] = {
        {Agent::claude, "{\n  // mine\n  \"a\": 1\n}\n",
         " is not valid JSON (key must be a string at line 2 column 3); fix it first (comments are not supported), nothing was "
         "changed"},
        {Agent::claude, "{\"a\": 1,}", " is not valid JSON (trailing comma at line 1 column 9); fix it first (comments "
                                       "are not supported), nothing was changed"},
        {Agent::claude, "\xEF\xBB\xBF", " is not valid JSON (EOF while parsing a value at line 1 column 0); fix it first "
                                        "(comments are not supported), nothing was changed"},
        {Agent::claude, "{\"hooks\": []}", "\"hooks\" in the settings file is not an object"},
        {Agent::claude, "{\"hooks\": null}", "\"hooks\" in the settings file is not an object"},
        {Agent::codex, "{\"hooks\": {\"Stop\": {}}}", "hooks.Stop in the settings file is not a list"},
        {Agent::claude, "[1]", "the settings file is not a JSON object"},
        {Agent::codex, "\"text\"", "the hooks file is not a JSON object"},
        {Agent::gemini, "null", "the settings file is not a JSON object"},
        {Agent::claude, "{\"a\": \"\xFF\"}", ": stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path path = dir_ / "settings.json";
        write_test_file(path, c.text);
        auto result = install_agent_hooks(c.agent, path, "/opt/pivra", 60);
        ASSERT_FALSE(result);
        // The first character of the expected text picks its form. A space means the path comes
        // first; a colon, used with claude here, means "could not read " and the path come first,
        // giving "could not read <path>: stream did not contain valid UTF-8"; anything else is the
        // whole message, without a path.
        const bool path_first = c.error.front() == ' ' || c.error.front() == ':';
        const std::string expected = path_first ? (c.agent == Agent::claude && c.error.front() == ':'
                                                       ? "could not read " + path.string() + c.error
                                                       : path.string() + c.error)
                                                : c.error;
        EXPECT_EQ(result.error().message, expected);
        EXPECT_EQ(read_test_file(path), c.text);
        EXPECT_FALSE(fs::exists(append_to_path(path, ".pivra-backup")));
        EXPECT_FALSE(fs::exists(append_to_path(path, ".pivra-tmp")));
    }
}

TEST_F(SettingsFiles, ReadingBlankMarkedAndMissingFiles) {
    const fs::path path = dir_ / "s.json";
    EXPECT_EQ(*read_settings_json(path), json::object());
    write_test_file(path, " \r\n\t");
    EXPECT_EQ(*read_settings_json(path), json::object());
    // Both marks are dropped. The repeated "b" takes its last value, 3, but stays at its first
    // position, so it is still written ahead of "a".
    write_test_file(path, "\xEF\xBB\xBF\xEF\xBB\xBF{\"b\": 1, \"a\": 2, \"b\": 3}");
    EXPECT_EQ(render_settings_json(*read_settings_json(path)), "{\n  \"b\": 3,\n  \"a\": 2\n}\n");
    // The reader accepts any top-level value; refusing one that is not an object is left to the
    // install.
    write_test_file(path, "[1, 2]");
    EXPECT_EQ(render_settings_json(*read_settings_json(path)), "[\n  1,\n  2\n]\n");
    // Only a missing file reads as empty. A folder at the path is another kind of read error and
    // must be reported.
    auto folder = read_settings_json(dir_);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message, "could not read " + dir_.string() + ": Is a directory");
}

TEST_F(SettingsFiles, InstallIntoMissingBlankAndMarkedFiles) {
    // A missing file in missing folders: created, no backup, only "hooks".
    const fs::path fresh = dir_ / "new" / ".codex" / "hooks.json";
    ASSERT_TRUE(install_agent_hooks(Agent::codex, fresh, "/opt/pivra", 60));
    const json written = json::parse(read_test_file(fresh));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written["hooks"].size(), 6u);
    EXPECT_FALSE(fs::exists(append_to_path(fresh, ".pivra-backup")));

    // A blank file reads as empty; its backup keeps the blank text.
    const fs::path blank = dir_ / "blank.json";
    write_test_file(blank, "  \n");
    ASSERT_TRUE(install_agent_hooks(Agent::claude, blank, "/opt/pivra", 60));
    EXPECT_EQ(read_test_file(append_to_path(blank, ".pivra-backup")), "  \n");

    // A byte-order mark is read and not written back.
    const fs::path marked = dir_ / "marked.json";
    write_test_file(marked, "\xEF\xBB\xBF{\"x\": true}");
    ASSERT_TRUE(install_agent_hooks(Agent::gemini, marked, "/opt/pivra", 60));
    const std::string text = read_test_file(marked);
    // The nine characters are the brace, the line feed, two spaces, the quoted x, the colon and a
    // space. A mark written back would push the brace from the front.
    EXPECT_EQ(text.substr(0, 9), "{\n  \"x\": ");
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(SettingsFiles, RemoveWritesOnlyWhenSomethingWasRemoved) {
    const fs::path path = dir_ / "settings.json";
    // Kept on one line on purpose: the writer would spread it over several, so equal text
    // afterwards proves that no write took place.
    const std::string foreign = "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"command\": \"x\"}]}]}}";
    write_test_file(path, foreign);
    EXPECT_EQ(*remove_agent_hooks(Agent::claude, path), 0u);
    EXPECT_EQ(read_test_file(path), foreign);
    EXPECT_FALSE(fs::exists(append_to_path(path, ".pivra-backup")));

    const fs::path missing = dir_ / "none" / "settings.json";
    EXPECT_EQ(*remove_agent_hooks(Agent::claude, missing), 0u);
    // The writer creates missing parent folders, so the folder's absence shows that it was not
    // reached.
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // "hooks" of another type: nothing to remove, nothing installed.
    write_test_file(path, "{\"hooks\": [1]}");
    EXPECT_EQ(*remove_agent_hooks(Agent::claude, path), 0u);
    EXPECT_FALSE(agent_hooks_installed(Agent::claude, path));

    // A Codex file holding only our entries keeps an empty "hooks".
    const fs::path codex = dir_ / "hooks.json";
    ASSERT_TRUE(install_agent_hooks(Agent::codex, codex, "/opt/pivra", 60));
    EXPECT_EQ(*remove_agent_hooks(Agent::codex, codex), 6u);
    EXPECT_EQ(read_test_file(codex), "{\n  \"hooks\": {}\n}\n");
}

TEST_F(SettingsFiles, KeepsPermissionsAndWritesThroughLinks) {
    const fs::path real = dir_ / "dotfiles" / "settings.json";
    fs::create_directories(real.parent_path());
    write_test_file(real, "{\"mine\": 1}");
    ::chmod(real.c_str(), 0640);
    const fs::path link = dir_ / "settings.json";
    // The link's target is relative and must be resolved against the folder holding the link, not
    // the working directory.
    fs::create_symlink(fs::path("dotfiles") / "settings.json", link);

    ASSERT_TRUE(install_agent_hooks(Agent::claude, link, "/opt/pivra", 60));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(json::parse(read_test_file(real))["mine"], 1);
    EXPECT_TRUE(json::parse(read_test_file(real)).contains("hooks"));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // 0640 differs both from the owner-only mode the new file starts with and from the 0644 that a
    // umask of 022 would give, so either one left in place fails here.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The backup's name is built from the path the caller gave, so it stands beside the link and
    // not in "dotfiles".
    EXPECT_EQ(read_test_file(append_to_path(link, ".pivra-backup")), "{\"mine\": 1}");
    EXPECT_FALSE(fs::exists(append_to_path(real, ".pivra-tmp")));
}

TEST_F(SettingsFiles, FailedWriteKeepsTheOldFile) {
    const fs::path path = dir_ / "settings.json";
    write_test_file(path, "{}");

    // A folder where the backup should go: the copy fails before anything else.
    fs::create_directories(append_to_path(path, ".pivra-backup"));
    auto no_backup = install_agent_hooks(Agent::claude, path, "/opt/pivra", 60);
    ASSERT_FALSE(no_backup);
    // rfind with position 0 tests for a prefix; the system's own error text after it is left open.
    EXPECT_EQ(no_backup.error().message.rfind("could not back up " + path.string() + ": ", 0), 0u);
    EXPECT_EQ(read_test_file(path), "{}");
    EXPECT_FALSE(fs::exists(append_to_path(path, ".pivra-tmp")));
    fs::remove_all(append_to_path(path, ".pivra-backup"));

    // A folder where the file itself should go: nothing is replaced.
    const fs::path folder = dir_ / "folder.json";
    fs::create_directories(folder);
    // Only the refusal and the surviving folder are checked, not the wording of the error.
    auto no_file = install_agent_hooks(Agent::claude, folder, "/opt/pivra", 60);
    ASSERT_FALSE(no_file);
    EXPECT_TRUE(fs::is_directory(folder));
}

// The temporary name earlier writers used was fixed and opened with
// O_CREAT|O_TRUNC: a link planted there while the writer worked (here: once
// the backup is in place) had the new text go to, and truncate, whatever it
// pointed at. What stands in the folder is now never opened.
TEST_F(SettingsFiles, ALinkPlantedWhileWritingIsNeverWrittenThrough) {
    // Static because the observer is a plain function pointer: a lambda that captures cannot
    // convert to one, while statics need no capture.
    static fs::path planted;
    static fs::path elsewhere;
    const fs::path path = dir_ / "settings.json";
    planted = append_to_path(path, ".pivra-tmp");
    elsewhere = dir_ / "someone-elses.txt";
    write_test_file(path, "{}");
    write_test_file(elsewhere, "not yours");
    set_settings_write_observer([](SettingsWriteStep reached) {
        // The write clears this name at its start, so a link made before the call would be gone;
        // planting it after the backup leaves it there while the settings file is replaced. The
        // test on the step also matters because the observer runs again at file_placed, where
        // creating the link a second time would throw.
        if (reached == SettingsWriteStep::backup_placed) fs::create_symlink(elsewhere, planted);
    });
    const auto installed = install_agent_hooks(Agent::claude, path, "/opt/pivra", 60);
    // Cleared before the assertion, which returns from the test on failure and would leave the
    // observer active for later tests.
    set_settings_write_observer(nullptr);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(read_test_file(elsewhere), "not yours");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_TRUE(agent_hooks_installed(Agent::claude, path));
    EXPECT_EQ(read_test_file(append_to_path(path, ".pivra-backup")), "{}");
}

// A writer stopped after each of its steps, as by a kill: the settings file
// holds its old or its new text, the backup is whole or absent, and the next
// write clears what was left and completes.
TEST_F(SettingsFiles, StoppedWriterLeavesWholeFiles) {
    const SettingsWriteStep steps[] = {SettingsWriteStep::backup_placed, SettingsWriteStep::file_placed};
    // Long enough for a copy cut short to be noticed, and in a layout the writer would not
    // produce, so a backup made by rendering instead of copying bytes would differ.
    const std::string old_text = "{\"mine\": [1e2, \"" + std::string(100000, 'x') + "\"]}";
    // An earlier backup stands in the way, so the check below shows that it was replaced.
    const std::string older_backup = "{\"older\": true}";
    for (const SettingsWriteStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        const fs::path path = dir_ / "settings.json";
        const fs::path backup = append_to_path(path, ".pivra-backup");
        write_test_file(path, old_text);
        write_test_file(backup, older_backup);

        static SettingsWriteStep stop_at;
        // Assigned apart from the declaration: a static's initialiser runs once, so the second
        // round would otherwise keep the first step.
        stop_at = step;
        // The statement runs in a child process, so its observer does not reach this one, while
        // its file changes remain to be examined. Exit code 7 proves that the step was reached; 0
        // would mean the install ended without it. Leaving by _exit runs no destructors, much like
        // a kill.
        EXPECT_EXIT(
            {
                set_settings_write_observer([](SettingsWriteStep reached) {
                    if (reached == stop_at) ::_exit(7);
                });
                (void)install_agent_hooks(Agent::claude, path, "/opt/pivra", 60);
                ::_exit(0);
            },
            ::testing::ExitedWithCode(7), "");

        const std::string file = read_test_file(path);
        const bool replaced = step == SettingsWriteStep::file_placed;
        // Stopped at backup_placed the file must still equal the old text; stopped at file_placed
        // it must not.
        EXPECT_EQ(file == old_text, !replaced);
        if (replaced) {
            EXPECT_TRUE(json::parse(file).contains("hooks"));
        }
        const std::string kept = read_test_file(backup);
        // Holds for both steps, since the backup is finished before either stop.
        EXPECT_EQ(kept, old_text);

        ASSERT_TRUE(install_agent_hooks(Agent::claude, path, "/opt/pivra", 60));
        EXPECT_TRUE(agent_hooks_installed(Agent::claude, path));
        // The next install backs up whatever the stopped one left: the old text in the first
        // round, the already installed text in the second.
        EXPECT_EQ(read_test_file(backup), file);
        EXPECT_FALSE(fs::exists(append_to_path(path, ".pivra-tmp")));
        EXPECT_FALSE(fs::exists(append_to_path(backup, ".pivra-tmp")));
        fs::remove(backup);
    }
}

TEST(Recognisers, OwnEntries) {
    struct Case { const char* entry; bool by_command; bool by_args; };
    // In the command form the program's file name must be pivra or pivra.exe in any letter case,
    // with something after agent-hook. A path that itself contains " agent-hook " must be read to
    // its closing quote: ending in pivra it matches, ending in other it does not. In the args form
    // a bare name without a folder is refused, and the first argument must match agent-hook
    // exactly, case included. The raw strings hold JSON, so each doubled backslash is a single one
    // after parsing.
    const Case cases[] = {
        {R"({"command":"\"C:\\Tools\\Pivra.EXE\" agent-hook codex"})", true, false},
        {R"({"command":"& 'C:\\Tools\\pivra.exe' agent-hook gemini"})", true, false},
        {R"({"command":"pivra agent-hook claude"})", true, false},
        {R"({"command":"pivra.exe agent-hook claude"})", true, false},
        {R"({"command":"\"/opt/pivra/bin/pivra\" agent-hook codex --wait 60"})", true, false},
        {R"({"command":"  &&  '/usr/bin/PIVRA' agent-hook gemini"})", true, false},
        {R"({"command":"'/opt/it'\\''s/pivra' agent-hook codex --wait 60"})", true, false},
        {R"({"command":"'/x agent-hook y/pivra' agent-hook gemini"})", true, false},
        {R"({"command":"'/x agent-hook y/other' agent-hook gemini"})", false, false},
        {R"({"command":"pivra agent-hook"})", false, false},
        {R"({"command":"C:\\x\\pivra-dev.exe agent-hook claude"})", false, false},
        {R"({"command":"/opt/notpivra agent-hook claude"})", false, false},
        {R"({"command":5})", false, false},
        {R"({"command":"/opt/pivra","args":["agent-hook","claude"]})", false, true},
        {R"({"command":"C:\\Tools\\PIVRA.exe","args":["agent-hook"]})", false, true},
        {R"({"command":"/opt/pivra","args":["Agent-Hook","claude"]})", false, false},
        {R"({"command":"pivra.exe","args":["agent-hook","claude"]})", false, false},
        {R"({"command":"pivra","args":["agent-hook","claude"]})", false, false},
        {R"({"command":"/opt/pivra","args":[]})", false, false},
        {R"({"command":"/opt/pivra agent-hook claude","args":["agent-hook"]})", true, false},
        {R"({"command":"/opt/pivra-dev","args":["agent-hook"]})", false, false},
        {R"("pivra agent-hook claude")", false, false},
    };
    for (const auto& c : cases) {
        const json entry = json::parse(c.entry);
        EXPECT_EQ(is_own_hook_command(entry), c.by_command) << c.entry;
        EXPECT_EQ(is_own_hook_args(entry), c.by_args) << c.entry;
    }
}

TEST(HooksInstalled, EveryEventNeedsAnEntry) {
    json settings = json::object();
    auto entries = build_hook_entries(Agent::gemini, "/opt/pivra", 60);
    ASSERT_TRUE(add_hook_entries(settings, *entries));
    const auto events = agent_hook_events(Agent::gemini);
    EXPECT_TRUE(hooks_installed(settings, events, is_own_hook_command));
    // With no events asked for, the answer is true even when the settings are not an object.
    EXPECT_TRUE(hooks_installed(json::array(), {}, is_own_hook_command));
    // One event holding only a foreign command is enough to make the answer false, though the
    // others still have ours; the empty list below does the same.
    settings["hooks"]["AfterTool"] = json::array({json{{"hooks", json::array({json{{"command", "x"}}})}}});
    EXPECT_FALSE(hooks_installed(settings, events, is_own_hook_command));
    settings["hooks"]["AfterTool"] = json::array();
    EXPECT_FALSE(hooks_installed(settings, events, is_own_hook_command));
}

TEST(StripHookEntries, ShapesLeftAlone) {
    json settings = json::parse(R"({"hooks":{
        "A":[{"hooks":[]},{"hooks":[{"command":"pivra agent-hook x"}]},"loose",{"other":1}],
        "B":[],
        "C":[{"hooks":[{"command":"pivra agent-hook x"}]}],
        "D":{"hooks":[{"command":"pivra agent-hook x"}]},
        "E":[{"command":"pivra agent-hook x"}]}})");
    // The two are the second group of A and the only group of C. D is not a list and E holds its
    // command outside a group, so both stay although the command looks like ours.
    EXPECT_EQ(strip_hook_entries(settings, is_own_hook_command), 2u);
    // A group or event that our removal emptied disappears, as C does, while those that were empty
    // beforehand, B and the first group of A, stay.
    EXPECT_EQ(settings.dump(),
              R"({"hooks":{"A":[{"hooks":[]},"loose",{"other":1}],"B":[],"D":{"hooks":[{"command":"pivra agent-hook x"}]},)"
              R"("E":[{"command":"pivra agent-hook x"}]}})");
}

TEST_F(SettingsFiles, GeminiSwitch) {
    struct Case { const char* text; bool disabled; };
    // Only a boolean false in either section switches the hooks off. The string "false", a section
    // of the wrong type and text that does not parse all count as not disabled.
    const Case cases[] = {
        {R"({"hooksConfig":{"enabled":false}})", true},
        {R"({"hooks":{"enabled":false}})", true},
        {R"({"hooksConfig":{"enabled":"false"}})", false},
        {R"({"hooksConfig":{"enabled":true}})", false},
        {R"({"hooksConfig":false})", false},
        {R"([])", false},
        {R"(not json)", false},
    };
    for (const auto& c : cases) {
        write_test_file(dir_ / "settings.json", c.text);
        EXPECT_EQ(gemini_hooks_disabled(dir_ / "settings.json"), c.disabled) << c.text;
    }
}

} // namespace
} // namespace pivra
