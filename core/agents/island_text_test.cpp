/*
 * Pins the exact wording, ids and limits that the text helpers, card builders and permission
 * answer produce. Most tests walk a table of inputs and expected strings, so a new case is usually
 * one more row. event_with_tool and session_event build the events for the question and card
 * tests. Expected texts are compared whole, so a change to a phrase, a limit or a separator in the
 * code under test shows up here.
 */
#include <gtest/gtest.h>

#include "core/agents/island_cards.h"
#include "core/agents/island_text.h"

namespace pivra {
namespace {

using json = nlohmann::ordered_json;

const std::string dot = "\xC2\xB7";        // ·
const std::string ellipsis = "\xE2\x80\xA6";  // …

TEST(ClipText, SqueezesDropsAndCuts) {
    struct Case { std::string text; std::size_t limit; std::string clipped; };
    // Some literals are split, as in "a\x07" "b", because a hex escape swallows every hex digit
    // after it and "\x07b" would be read as one character. In the escape-sequence row only the
    // control character goes, so "[0m" stays as ordinary text. The rows of 61 and 60 letters mark
    // the boundary: the ellipsis takes one of the 60 places, leaving 59 letters.
    const Case cases[] = {
        {" \ta \n\t b  ", 60, "a b"},
        {"a\x07" "b\x1B[0m", 60, "ab[0m"},
        {"a\xC2\x85" "b", 60, "a b"},           // NEL is white space
        {"x\xC2\x9Fy\x7Fz", 60, "xyz"},           // C1 control and DEL
        {"a\xE2\x80\x83\xE3\x80\x80" "b", 60, "a b"},  // em space, ideographic space
        {std::string(61, 'f'), 60, std::string(59, 'f') + ellipsis},
        {std::string(60, 'f'), 60, std::string(60, 'f')},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9" + ellipsis},  // characters, not bytes
        {"ab cd", 3, "ab" + ellipsis},            // cut after the space: nothing is trimmed
        {"", 10, ""},
    };
    // The input is streamed so that a failure names the row, as all rows share this one line.
    for (const auto& c : cases) EXPECT_EQ(clip_text(c.text, c.limit), c.clipped) << c.text;
}

TEST(CardIds, SessionAndAskIds) {
    // Eight characters before the dash and four after it make up the 12; the dash itself doesn't
    // count.
    EXPECT_EQ(session_activity_id(Agent::claude, "3f2a9c1b-e07d-4c1a-9f00-000000000000"), "agent.claude.3f2a9c1be07d");
    EXPECT_EQ(session_activity_id(Agent::claude, ""), "agent.claude.session");
    EXPECT_EQ(session_activity_id(Agent::claude, "----"), "agent.claude.session");
    // The bytes of an accented letter are not ASCII letters, so nothing is collected and the
    // fallback applies.
    EXPECT_EQ(session_activity_id(Agent::claude, "\xC3\xA9\xC3\xA9"), "agent.claude.session");
    EXPECT_EQ(session_activity_id(Agent::gemini, "abcdefghijklmnopqrst"), "agent.gemini.abcdefghijkl");
    // The agent's name in the id keeps equal session ids of two agents on separate cards.
    EXPECT_NE(session_activity_id(Agent::claude, "s1"), session_activity_id(Agent::codex, "s1"));
    EXPECT_EQ(ask_card_id(Agent::codex, "s1"), "agent.codex.s1.ask");
}

TEST(ShortPath, FolderNames) {
    EXPECT_EQ(short_path(Agent::claude, "C:\\work\\project"), "project");
    EXPECT_EQ(short_path(Agent::claude, "/home/me/project/"), "project");
    EXPECT_EQ(short_path(Agent::claude, ""), "Claude Code");
    // A path made only of separators is stripped to nothing, so it falls back to the long name
    // just as an empty folder does.
    EXPECT_EQ(short_path(Agent::codex, "/"), "Codex CLI");
    EXPECT_EQ(short_path(Agent::gemini, "\\\\"), "Gemini CLI");
    EXPECT_EQ(short_path(Agent::claude, "/w/" + std::string(61, 'n')), std::string(59, 'n') + ellipsis);
    EXPECT_EQ(file_name("src/"), "");
    EXPECT_EQ(file_name("a\\b/c.rs"), "c.rs");
}

TEST(FirstLine, LinesAndBlanks) {
    // Blank lines are skipped whether they end in "\r\n" or "\n", and the chosen line loses its
    // own spaces and carriage return.
    EXPECT_EQ(first_line("\r\n  \n  cd app \r\nnpm test"), "cd app");
    // This is where the two helpers part: first_line hands blank text back unchanged,
    // first_line_opt gives none.
    EXPECT_EQ(first_line("   "), "   ");
    EXPECT_EQ(first_line_opt(std::string("\n \n")), std::nullopt);
    EXPECT_EQ(first_line_opt(std::nullopt), std::nullopt);
    EXPECT_EQ(first_line_opt(std::string("All tests pass.\nMore")), "All tests pass.");
}

TEST(ToolTitle, Table) {
    struct Case { const char* tool; const char* input; std::string title; };
    // A null input stands for an event without tool input, which differs from "{}", an object
    // lacking the key; both must reach the fixed phrase. Rows with numbers, objects or arrays in
    // place of strings check that odd shapes fall back too. "GLOB" shows that names match by exact
    // case, and the two "Editing " and "Running " rows that an empty or blank string still counts
    // as found.
    const Case cases[] = {
        {"Bash", R"({"command":"cd app\nnpm test"})", "Running cd app"},
        {"Bash", R"({"command":"   "})", "Running "},
        {"Bash", R"({})", "Running a command"},
        {"Bash", nullptr, "Running a command"},
        {"shell", R"({"command":["bash","-lc","npm run build"]})", "Running npm run build"},
        {"shell", R"({"command":["git","status"]})", "Running git status"},
        {"shell", R"({"command":["bash","-x","run.sh"]})", "Running bash -x run.sh"},
        {"local_shell", R"({"command":["cmd",5,"/C","dir"]})", "Running dir"},  // non-strings skipped first
        {"exec_command", R"({"command":[1,2]})", "Running a command"},
        {"run_shell_command", R"({"command":{"x":1}})", "Running a command"},
        {"Edit", R"({})", "Editing files"},
        {"Edit", R"({"file_path":"C:\\src\\main.rs"})", "Editing main.rs"},
        {"NotebookEdit", R"({"notebook_path":"n/a.ipynb","file_path":5})", "Editing a.ipynb"},
        {"write_file", R"({"path":"docs/"})", "Editing "},
        {"Read", R"({"file_path":"/x/y.txt"})", "Reading y.txt"},
        {"read_file", R"([1])", "Reading files"},
        {"read_many_files", R"({"path":"a"})", "Reading files"},
        {"apply_patch",
         R"({"command":["apply_patch","*** Begin Patch\n*** Update File: src/a.rs\n*** Add File: src/b.rs\n*** Delete File: c.rs\n*** End Patch"]})",
         "Editing a.rs and 2 more"},
        {"apply_patch", R"({"patch":"  *** Update File:  lib/one.rs  \n"})", "Editing one.rs"},
        {"apply_patch", R"({"input":"no headers"})", "Editing files"},
        {"apply_patch", R"({})", "Editing files"},
        {"Glob", nullptr, "Searching the code"},
        {"glob", nullptr, "Searching the code"},
        {"GLOB", nullptr, "Using GLOB"},
        {"google_web_search", nullptr, "Searching the web"},
        {"Task", nullptr, "Running a subagent"},
        {"write_todos", nullptr, "Planning"},
        {"mcp__github__create_issue", nullptr, "Using github"},
        {"mcp__filesystem__read", nullptr, "Using filesystem"},
        {"mcp__solo", nullptr, "Using solo"},
        {"mcp__mcp__x__y", nullptr, "Using x"},
        {"NotebookRead", nullptr, "Using NotebookRead"},
    };
    for (const auto& c : cases) {
        // The conditional wraps the parsed value in ToolInput so that both branches share a type,
        // with nullopt for the absent input.
        const ToolInput input = c.input ? ToolInput(json::parse(c.input)) : std::nullopt;
        EXPECT_EQ(tool_title(c.tool, input), c.title) << c.tool << " " << (c.input ? c.input : "-");
    }
    const std::string long_tool(45, 't');
    // An unknown tool's name is cut to 40: 39 letters and the ellipsis.
    EXPECT_EQ(tool_title(long_tool, std::nullopt), "Using " + std::string(39, 't') + ellipsis);
    // 55 letters would fit the limit of 60 for a single file, so the cut to 49 and an ellipsis
    // proves that the limit of 50 applies once a second file is counted.
    std::string many = "*** Update File: " + std::string(55, 'a') + "\n*** Add File: b\n";
    EXPECT_EQ(tool_title("apply_patch", json{{"patch", many}}), "Editing " + std::string(49, 'a') + ellipsis + " and 1 more");
}

// Leaves `tool_input` unset when no JSON is given, which is how the tests reach the phrases for
// missing input.
HookInput event_with_tool(std::optional<std::string> tool, const char* input = nullptr) {
    HookInput event;
    event.tool_name = std::move(tool);
    if (input) event.tool_input = json::parse(input);
    return event;
}

TEST(AskTitle, Questions) {
    EXPECT_EQ(ask_title(event_with_tool("Bash", R"({"command":"npm test\nx"})")), "Run npm test");
    EXPECT_EQ(ask_title(event_with_tool("Bash")), "Run a command");
    // The temporary string lives until the end of the full expression, so the pointer is still
    // valid while event_with_tool parses it. The 300 letters exceed the question's limit of 150,
    // leaving 149 and the ellipsis.
    EXPECT_EQ(ask_title(event_with_tool("Bash", (R"({"command":")" + std::string(300, 'c') + "\"}").c_str())),
              "Run " + std::string(149, 'c') + ellipsis);
    EXPECT_EQ(ask_title(event_with_tool("Edit", R"({"file_path":"main.rs"})")), "Edit main.rs");
    EXPECT_EQ(ask_title(event_with_tool("WebFetch")), "Search the web");
    EXPECT_EQ(ask_title(event_with_tool("Task")), "Run a subagent");
    // "Planning" contains none of the verbs that ask_title rewrites, so it reads the same as a
    // question.
    EXPECT_EQ(ask_title(event_with_tool("TodoWrite")), "Planning");
    EXPECT_EQ(ask_title(event_with_tool(std::nullopt)), "Use a tool");
    EXPECT_EQ(ask_title(event_with_tool("Read")), "Read files");
    // Only the first occurrence of each word changes.
    EXPECT_EQ(ask_title(event_with_tool("Edit", R"({"file_path":"Editing.md"})")), "Edit Editing.md");
}

TEST(Suffixes, ElapsedBoundariesAndMessages) {
    // Must be larger than the largest `d` below, 4020000, or now - c.d would wrap.
    const std::uint64_t now = 10'000'000;
    struct Case { std::uint64_t d; const char* text; };
    // Each unit is tested on both sides of its change: 59999 ms still reads in seconds and 60000
    // in minutes, 3599999 in minutes and 3600000 in hours.
    const Case cases[] = {
        {0, " in 0s"},           {59'999, " in 59s"},        {60'000, " in 1m 00s"},
        {185'000, " in 3m 05s"}, {3'599'999, " in 59m 59s"}, {3'600'000, " in 1h 00m"},
        {4'020'000, " in 1h 07m"},
    };
    for (const auto& c : cases) EXPECT_EQ(elapsed_suffix(now - c.d, now), c.text) << c.d;
    // The start lies five seconds ahead of now, which must read as zero.
    EXPECT_EQ(elapsed_suffix(now + 5000, now), " in 0s");
    EXPECT_EQ(elapsed_suffix(std::nullopt, now), std::nullopt);
    // A start of 0 is a real start and not a missing one; the result also shows that hours run
    // past 24.
    EXPECT_EQ(elapsed_suffix(0, 100 * 3'600'000ull), " in 100h 00m");

    EXPECT_EQ(message_suffix(""), std::nullopt);
    EXPECT_EQ(message_suffix("All\ttests pass."), " " + dot + " All tests pass.");
    // The limit of 80 covers the message alone; the leading space, dot and space come on top.
    EXPECT_EQ(message_suffix(std::string(81, 'm')), " " + dot + " " + std::string(79, 'm') + ellipsis);
}

// The session id holds exactly 12 letters and digits besides its dash, so all of them appear in
// the card ids expected below.
HookInput session_event() {
    HookInput event;
    event.session_id = "9af517fd-e994";
    event.cwd = "/home/user/projects/shop";
    event.tool_name = "Bash";
    // The double braces make an object with one key; nlohmann reads a list of string-led pairs
    // that way.
    event.tool_input = json{{"command", "rm -rf build"}};
    return event;
}

TEST(Cards, SessionCardForms) {
    const HookInput event = session_event();
    const ActivityInput working = working_activity(Agent::codex, event, "Editing main.rs", 1234);
    EXPECT_EQ(working.id, "agent.codex.9af517fde994");
    EXPECT_EQ(working.source, "codex-cli");
    EXPECT_EQ(working.title, "shop");
    EXPECT_EQ(working.subtitle, "Codex " + dot + " Editing main.rs");
    EXPECT_EQ(working.icon, "builtin:code");
    EXPECT_EQ(working.template_, ActivityTemplate::progress);
    EXPECT_EQ(working.state, ActivityState::active);
    EXPECT_EQ(working.priority, ActivityPriority::normal);
    EXPECT_EQ(working.started_at, 1234u);
    EXPECT_EQ(working.ttl, 21600);
    // The working form has neither buttons nor a progress value, even though it uses the progress
    // template.
    EXPECT_FALSE(working.actions);
    EXPECT_FALSE(working.progress);

    // 250 letters pass the subtitle limit of 200, so 199 and the ellipsis remain.
    const ActivityInput done = session_activity(Agent::claude, event, std::string(250, 'd'), ActivityState::success, 600);
    EXPECT_EQ(done.subtitle, std::string(199, 'd') + ellipsis);
    EXPECT_EQ(done.template_, ActivityTemplate::status);
    EXPECT_EQ(done.state, ActivityState::success);
    // Only the working form carries a start time.
    EXPECT_EQ(done.started_at, std::nullopt);
    EXPECT_EQ(done.ttl, 600);
}

TEST(Cards, AskCards) {
    HookInput event = session_event();
    const ActivityInput ask = permission_card(Agent::claude, event);
    EXPECT_EQ(ask.id, "agent.claude.9af517fde994.ask");
    EXPECT_EQ(ask.title, "shop: Claude asks");
    EXPECT_EQ(ask.subtitle, "Run rm -rf build");
    EXPECT_EQ(ask.template_, ActivityTemplate::alert);
    EXPECT_EQ(ask.state, ActivityState::warning);
    EXPECT_EQ(ask.priority, ActivityPriority::high);
    EXPECT_EQ(ask.ttl, 600);
    // ASSERT stops the test here; the lines below dereference `actions` and index into it, which
    // needs both checks to hold.
    ASSERT_TRUE(ask.actions);
    ASSERT_EQ(ask.actions->size(), 2u);
    EXPECT_EQ((*ask.actions)[0], make_action("allow", "Allow", true));
    EXPECT_EQ((*ask.actions)[1], make_action("deny", "Deny", true));

    EXPECT_EQ(approval_card(Agent::gemini, event).subtitle, "Run rm -rf build " + dot + " Answer in the terminal");
    EXPECT_FALSE(approval_card(Agent::gemini, event).actions);
    // With a tool name present the message is ignored, so the name has to go before the message
    // wording can be seen.
    event.tool_name.reset();
    event.message = "Allow\nwriting?";
    EXPECT_EQ(approval_card(Agent::gemini, event).subtitle, "Allow writing? " + dot + " Answer in the terminal");
    // Two bell characters are not an empty string, yet clipping leaves nothing, so the fixed
    // wording must appear.
    event.message = "\x07\x07";
    EXPECT_EQ(approval_card(Agent::gemini, event).subtitle, "A tool needs your OK " + dot + " Answer in the terminal");
    event.message.reset();
    EXPECT_EQ(approval_card(Agent::gemini, event).title, "shop: Gemini asks");
}

TEST(PermissionDecision, CompactLines) {
    // dump() without an indent prints a single line, and comparing it as text also fixes the order
    // of the keys, which a comparison of parsed values might not.
    EXPECT_EQ(permission_decision_json("allow")->dump(),
              R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})");
    EXPECT_EQ(permission_decision_json("deny")->dump(),
              R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny",)"
              R"("message":"Denied from the Pivra island."}}})");
    // Ids must match in exact case; any other id gives no decision.
    EXPECT_EQ(permission_decision_json("Allow"), std::nullopt);
    EXPECT_EQ(permission_decision_json(""), std::nullopt);
}

} // namespace
} // namespace pivra
