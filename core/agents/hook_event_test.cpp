/*
 * Tests how the payloads of the three agents become a HookInput, going only through
 * parse_agent_event except for the last test, which checks a text lookup helper directly. Captured
 * payloads from the fixtures folder show that real events are read; short inline payloads then pin
 * down single rules, such as repeated keys, byte-order marks, arrays, nesting and null values. The
 * Codex CLI and Gemini CLI tests cover what those agents have of their own: the notify route, the
 * mapping of event and tool names, and approval details.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/agents/hook_event.h"

namespace pivra {
namespace {

using json = nlohmann::ordered_json;

// The file is read in binary so that the payload bytes arrive unchanged. A missing file gives an
// empty string, which is not a readable payload, so the test that uses it fails at its first
// check.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PIVRA_FIXTURES_DIR) + "/agent-payloads/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string bom = "\xEF\xBB\xBF";

TEST(ClaudePayloads, CapturedEventsRead) {
    auto request = parse_agent_event(Agent::claude, fixture("claude-PermissionRequest.json"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->session_id, "9af517fd-e994-4f53-ab91-5f4b45fdded1");
    EXPECT_EQ(request->cwd, "/home/user/projects/shop");
    EXPECT_EQ(request->hook_event_name, "PermissionRequest");
    EXPECT_EQ(request->tool_name, "Bash");
    ASSERT_TRUE(request->tool_input);
    // The ordered JSON type keeps keys in payload order, so comparing the dumped text also checks
    // that order.
    EXPECT_EQ(request->tool_input->dump(), R"({"command":"rm -rf build","description":"Clean the build"})");
    EXPECT_EQ(request->agent_id, std::nullopt);

    auto stop = parse_agent_event(Agent::claude, fixture("claude-Stop.json"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->last_assistant_message, "Done.");
    for (const char* name : {"claude-PostToolUse.json", "claude-PreToolUse.json", "claude-SessionEnd.json",
                             "claude-SessionStart.json", "claude-UserPromptSubmit.json"}) {
        EXPECT_TRUE(parse_agent_event(Agent::claude, fixture(name))) << name;
    }
}

TEST(HookPayloads, ReadingRulesPerAgent) {
    // CapturedEventsRead reads this same fixture without a mark, so in the cases below the
    // byte-order mark alone is what makes Claude Code's payload unreadable.
    const std::string request = fixture("claude-PreToolUse.json");
    struct Case {
        Agent agent;
        std::string payload;
        bool readable;
        const char* what;
    };
    // An array is matched with the ten fields by position: a shorter one leaves the rest unset,
    // ten elements fit and eleven are refused. Null is accepted for an optional field but not for
    // a plain text field. The repeated-key rule concerns known fields, so a repeated unknown key
    // does no harm.
    const Case cases[] = {
        {Agent::claude, "{}", true, "empty object"},
        {Agent::codex, "{}", true, "empty object"},
        {Agent::gemini, "{}", true, "empty object"},
        {Agent::claude, "", false, "empty payload"},
        {Agent::codex, " \n\t", false, "blank payload"},
        {Agent::codex, bom + bom, false, "only byte-order marks"},
        {Agent::claude, "nope", false, "not JSON"},
        {Agent::claude, "{} x", false, "trailing text"},
        {Agent::claude, " {}\r\n", true, "blanks around"},
        {Agent::claude, "5", false, "a number"},
        {Agent::claude, "\"x\"", false, "a string"},
        {Agent::claude, bom + request, false, "Claude with a byte-order mark"},
        {Agent::codex, bom + bom + request, true, "Codex with two byte-order marks"},
        {Agent::gemini, bom + bom + R"({"hook_event_name":"BeforeTool"})", true, "Gemini with two marks"},
        {Agent::claude, R"({"session_id":null})", false, "null text"},
        {Agent::claude, R"({"session_id":5})", false, "number as text"},
        {Agent::claude, R"({"tool_name":5})", false, "number as optional text"},
        {Agent::claude, R"({"tool_name":null,"message":null})", true, "null optional texts"},
        {Agent::claude, R"({"cwd":"a","cwd":"b"})", false, "repeated key, Claude"},
        {Agent::gemini, R"({"cwd":"a","cwd":"b"})", false, "repeated key, Gemini"},
        {Agent::claude, R"({"extra":1,"extra":2})", true, "repeated unknown key"},
        {Agent::claude, R"(["s","c","Stop"])", true, "array by position"},
        {Agent::claude, R"(["s","c","Stop",null,null,null,null,null,null,null])", true, "array of ten"},
        {Agent::claude, R"(["s","c","Stop",null,null,null,null,null,null,null,null])", false, "array too long"},
        {Agent::claude, R"([null])", false, "array with null text"},
        {Agent::codex, R"(["s"])", true, "Codex array"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_agent_event(c.agent, c.payload).has_value(), c.readable) << c.what;
    }
}

TEST(HookPayloads, NestingLimit) {
    // The loop adds depth - 1 arrays and the record is the remaining level: nested(3) gives
    // {"tool_input":[[1]]}, three containers deep.
    const auto nested = [](int depth) {
        std::string inner = "1";
        for (int i = 0; i < depth - 1; ++i) inner = "[" + inner + "]";
        return R"({"tool_input":)" + inner + "}";
    };
    // The record itself is one level: 127 containers in all are read, 128 are not.
    EXPECT_TRUE(parse_agent_event(Agent::claude, nested(127)));
    EXPECT_FALSE(parse_agent_event(Agent::claude, nested(128)));
    EXPECT_FALSE(parse_agent_event(Agent::codex, nested(128)));
}

TEST(HookPayloads, FieldsAndToolInput) {
    auto empty = parse_agent_event(Agent::claude, "{}");
    ASSERT_TRUE(empty);
    // Missing texts become empty strings and missing optional fields stay unset, which is exactly
    // a default HookInput.
    EXPECT_EQ(*empty, HookInput{});

    // Positions four and five are the tool name and the tool input; the input keeps its key order.
    auto by_position = parse_agent_event(Agent::claude, R"(["s","c","Stop","Bash",{"b":1,"a":2}])");
    ASSERT_TRUE(by_position);
    EXPECT_EQ(by_position->hook_event_name, "Stop");
    EXPECT_EQ(by_position->tool_input->dump(), R"({"b":1,"a":2})");

    // A null `kept` means that the field must be unset: JSON null as tool input counts the same as
    // a missing key. Other kinds of value, not just objects, are kept.
    const struct {
        const char* tool_input;
        const char* kept;
    } inputs[] = {
        {"null", nullptr},
        {"[1,\"x\"]", "[1,\"x\"]"},
        {"7", "7"},
        {R"({"z":1,"a":{"y":2,"b":3}})", R"({"z":1,"a":{"y":2,"b":3}})"},
        {R"({"k":1,"k":2})", R"({"k":2})"},  // inside a value the later key counts
    };
    for (const auto& c : inputs) {
        auto event = parse_agent_event(Agent::claude, std::string(R"({"tool_input":)") + c.tool_input + "}");
        ASSERT_TRUE(event) << c.tool_input;
        if (c.kept == nullptr) {
            EXPECT_FALSE(event->tool_input) << c.tool_input;
        } else {
            EXPECT_EQ(event->tool_input->dump(), c.kept) << c.tool_input;
        }
    }
}

TEST(CodexPayloads, RepeatedKeysAndNotify) {
    // The same repetition makes a Claude Code payload unreadable; for Codex CLI the second "cwd"
    // replaces the first.
    auto repeated = parse_agent_event(Agent::codex, R"({"cwd":"a","cwd":"b","hook_event_name":"Stop"})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->cwd, "b");

    auto full = parse_agent_event(
        Agent::codex,
        R"({"type":"agent-turn-complete","thread-id":"t-1","cwd":"/w","last-assistant-message":"ok","turn-id":"x"})");
    ASSERT_TRUE(full);
    // Comparing the whole struct also shows that nothing else was filled in and that the unknown
    // "turn-id" was ignored.
    HookInput expected;
    expected.session_id = "t-1";
    expected.cwd = "/w";
    expected.hook_event_name = "Stop";
    expected.last_assistant_message = "ok";
    EXPECT_EQ(*full, expected);

    // Only "type" has to be there for a notify event; a missing thread id gives an empty session
    // id, not a failure.
    auto bare = parse_agent_event(Agent::codex, R"({"type":"agent-turn-complete"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->hook_event_name, "Stop");
    EXPECT_EQ(bare->session_id, "");
    EXPECT_EQ(bare->last_assistant_message, std::nullopt);

    // The first payload is readable but of another type. The next two hold "type" with a value
    // that is not text, and the last has a "cwd" of the wrong kind, which fails the record
    // although its type is right.
    EXPECT_FALSE(parse_agent_event(Agent::codex, R"({"type":"approval-requested"})"));
    EXPECT_FALSE(parse_agent_event(Agent::codex, R"({"type":5})"));
    EXPECT_FALSE(parse_agent_event(Agent::codex, R"({"type":null})"));
    EXPECT_FALSE(parse_agent_event(Agent::codex, R"({"type":"agent-turn-complete","cwd":7})"));

    // With hook_event_name present it is a hook payload, whatever "type" holds.
    auto hook = parse_agent_event(Agent::codex, R"({"type":5,"hook_event_name":"PreToolUse"})");
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->hook_event_name, "PreToolUse");
    // Claude Code has no notify route.
    auto claude = parse_agent_event(Agent::claude, R"({"type":"agent-turn-complete"})");
    // "type" is just an unknown key for Claude Code, so an event does come back, but with an empty
    // name.
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->hook_event_name, "");
}

// Uses EXPECT because a gtest ASSERT needs a function that returns void. After a failure a default
// HookInput is returned, so the caller's comparisons still run without reading an empty optional.
HookInput gemini(const std::string& payload) {
    auto event = parse_agent_event(Agent::gemini, payload);
    EXPECT_TRUE(event) << payload;
    return event.value_or(HookInput{});
}

TEST(GeminiPayloads, EventNames) {
    struct Case { const char* payload; const char* event; };
    // Names are matched with exact letter case, and a name already in the mapped form, such as
    // PreToolUse, is not passed through. An unmapped name still gives an event, with an empty
    // hook_event_name, which is why the helper's check holds for these cases too.
    const Case cases[] = {
        {R"({"hook_event_name":"BeforeTool"})", "PreToolUse"},
        {R"({"hook_event_name":"AfterTool"})", "PostToolUse"},
        {R"({"hook_event_name":"BeforeAgent"})", "UserPromptSubmit"},
        {R"({"hook_event_name":"AfterAgent"})", "Stop"},
        {R"({"hook_event_name":"SessionEnd"})", "SessionEnd"},
        {R"({"hook_event_name":"Notification","notification_type":"ToolPermission"})", "ApprovalPending"},
        {R"({"hook_event_name":"Notification","notification_type":"toolpermission"})", ""},
        {R"({"hook_event_name":"Notification"})", ""},
        {R"({"hook_event_name":"beforetool"})", ""},
        {R"({"hook_event_name":"PreToolUse"})", ""},
        {R"({})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gemini(c.payload).hook_event_name, c.event) << c.payload;
}

TEST(GeminiPayloads, ToolsAndTexts) {
    auto before = gemini(R"({"session_id":"s","cwd":"/w","hook_event_name":"BeforeTool","tool_name":"read_file",)"
                         R"("tool_input":{"path":"a.txt"},"message":"m","notification_type":"x"})");
    EXPECT_EQ(before.session_id, "s");
    EXPECT_EQ(before.tool_name, "read_file");
    EXPECT_EQ(before.tool_input->dump(), R"({"path":"a.txt"})");
    EXPECT_EQ(before.message, std::nullopt);  // carried only for approvals
    EXPECT_EQ(before.notification_type, std::nullopt);

    // With a server name in "mcp_context", the tool name is built as mcp__server__tool. Without a
    // tool name there is nothing to build on, so the field stays unset even though the server is
    // known.
    EXPECT_EQ(gemini(R"({"hook_event_name":"BeforeTool","tool_name":"T","mcp_context":{"server_name":"S"}})").tool_name,
              "mcp__S__T");
    EXPECT_EQ(gemini(R"({"hook_event_name":"BeforeTool","mcp_context":{"server_name":"S"}})").tool_name, std::nullopt);
    // The blank first key decides: the name stays.
    EXPECT_EQ(gemini(R"({"tool_name":"T","mcp_context":{"server_name":"  ","serverName":"S"}})").tool_name, "T");
    // A number is not text, so this first key is passed over and the second one supplies the
    // server name, unlike the blank string above.
    EXPECT_EQ(gemini(R"({"tool_name":"T","mcp_context":{"server_name":5,"serverName":"S"}})").tool_name, "mcp__S__T");

    // The final answer comes from "prompt_response"; "message" is dropped because this is not an
    // approval.
    auto stop = gemini(R"({"hook_event_name":"AfterAgent","prompt_response":"R","message":"M"})");
    EXPECT_EQ(stop.last_assistant_message, "R");
    EXPECT_EQ(stop.message, std::nullopt);
}

TEST(GeminiPayloads, ApprovalDetails) {
    // This is an unfinished object: each case supplies the value of "details" and the closing
    // brace. The payload's own tool name and input are set so that a fallback to them can be told
    // from a value taken from the details.
    const std::string head =
        R"({"hook_event_name":"Notification","notification_type":"ToolPermission","message":"M",)"
        R"("tool_name":"own","tool_input":{"own":1},"details":)";
    struct Case { const char* details; const char* tool; const char* input; };
    // A blank command does not count, so "filePath" decides in the second case, while " C " keeps
    // its blanks. A server without a tool name gets the word "tool". When the details name a tool
    // but no input, the input is left unset and the payload's own is not mixed in; it is used only
    // when the details say nothing.
    const Case cases[] = {
        {R"({"rootCommand":" C "})", "run_shell_command", R"({"command":" C "})"},
        {R"({"command":"  ","filePath":"P"})", "write_file", R"({"file_path":"P"})"},
        {R"({"serverName":"S"})", "mcp__S__tool", nullptr},
        {R"({"server_name":"S","tool_name":"t"})", "mcp__S__t", nullptr},
        {R"({"toolDisplayName":"N"})", "N", nullptr},
        {R"({})", "own", R"({"own":1})"},
        {R"(null)", "own", R"({"own":1})"},
    };
    for (const auto& c : cases) {
        auto event = gemini(head + c.details + "}");
        EXPECT_EQ(event.hook_event_name, "ApprovalPending");
        EXPECT_EQ(event.message, "M");
        EXPECT_EQ(event.tool_name, c.tool) << c.details;
        if (c.input == nullptr) {
            EXPECT_FALSE(event.tool_input) << c.details;
        } else {
            ASSERT_TRUE(event.tool_input) << c.details;
            EXPECT_EQ(event.tool_input->dump(), c.input);
        }
    }
    // Details are only read for approvals.
    EXPECT_EQ(gemini(R"({"hook_event_name":"BeforeTool","details":{"command":"x"}})").tool_name, std::nullopt);
}

// The first key that holds a string decides, even if that string is blank: "a" with two spaces
// gives nothing although "b" has text. Values of other kinds are skipped, the text found is
// returned untrimmed, and an array gives nothing even when its elements equal the keys.
TEST(FirstTextField, FirstStringDecides) {
    static constexpr std::string_view keys[] = {"a", "b"};
    EXPECT_EQ(first_text_field(json::parse(R"({"a":"  ","b":"x"})"), keys), std::nullopt);
    EXPECT_EQ(first_text_field(json::parse(R"({"a":5,"b":"x"})"), keys), "x");
    EXPECT_EQ(first_text_field(json::parse(R"({"b":" x "})"), keys), " x ");
    EXPECT_EQ(first_text_field(json::parse(R"(["a","b"])"), keys), std::nullopt);
}

} // namespace
} // namespace pivra
