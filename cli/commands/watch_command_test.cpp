// `pivra watch` against scripted event streams: which lines it prints, how
// it ends, and what it says when the stream breaks.

#include <gtest/gtest.h>

#include "cli/api/test_process.h"

namespace pivra::cli {
namespace {

// Runs the real program against a scripted server and compares its output and exit code. The watch
// helper points the program at the server through environment variables, and mixed_stream supplies
// one stream that several tests share, so a change to it alters what they all expect. The banner
// starts standard error even when the stream cannot be opened, while standard output holds event
// lines only.
const std::string kBanner = "Watching Pivra events (Ctrl+C to stop)\u2026\n";

test::ChildProcess::Finished watch(const test::ScriptedServer& server, std::vector<std::string> args = {}) {
  args.insert(args.begin(), "watch");
  return test::run_program(test::pivra_path(), args, {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "t"}});
}

const std::string kRemoved = R"({"type":"activity.removed","id":"a","reason":"expired"})";
// The key order here and the unknown "extra" key in kUpdated both matter: the JSON test expects
// the keys in another order and "extra" gone, which shows that events are written anew rather than
// passed through.
const std::string kPressed = R"({"source":"cli","action_id":"ok","activity_id":"a","type":"action.invoked"})";
const std::string kUpdated =
    R"({"type":"activity.updated","activity":{"id":"b","source":"cli","title":"Build","template":"progress",)"
    R"("state":"active","priority":"normal","progress":0.5,"created_at":1,"updated_at":2,"extra":[1]}})";

// Three events are to be reported among lines that must be skipped: a keep-alive comment, an
// unknown type, broken JSON, "Data" with a capital, a line without a colon right after "data", and
// empty data. The first event has no space after its colon, and the second is split after 20
// characters of its JSON, so the reader must join the pieces before it parses the line.
std::vector<std::string> mixed_stream() {
  return {": keep-alive\r\n\r\n",
          "event: activity.removed\r\ndata:" + kRemoved + "\r\n\r\n",
          "data: {\"type\":\"activity.moved\",\"id\":\"a\"}\n\ndata: {broken\n\nData: " + kRemoved + "\ndata " + kRemoved +
              "\ndata:\n",
          "data:   " + kPressed.substr(0, 20),
          kPressed.substr(20) + "  \n\n",
          "data: " + kUpdated + "\n\n"};
}

TEST(WatchStream, TextLinesAndACleanEnd) {
  test::ScriptedServer server(test::chunked_event_stream(mixed_stream()));
  auto run = watch(server);
  EXPECT_EQ(run.out,
            "removed  a (Expired)\n"
            "clicked  ok on a (from cli)\n"
            "updated  b                        progress  active   Build 50%\n");
  EXPECT_EQ(run.err, kBanner);
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WatchStream, JsonAndActionsModes) {
  test::ScriptedServer server(test::chunked_event_stream(mixed_stream()));
  auto json = watch(server, {"--json"});
  EXPECT_EQ(json.out,
            kRemoved + "\n" +
                R"({"type":"action.invoked","activity_id":"a","action_id":"ok","source":"cli"})"
                "\n" +
                R"({"type":"activity.updated","activity":{"id":"b","source":"cli","title":"Build","template":"progress",)"
                R"("state":"active","priority":"normal","progress":0.5,"created_at":1,"updated_at":2}})"
                "\n");
  EXPECT_EQ(json.exit_code, 0);

  auto presses = watch(server, {"--actions"});
  EXPECT_EQ(presses.out, "clicked  ok on a (from cli)\n");
  EXPECT_EQ(presses.exit_code, 0);
}

TEST(WatchStream, BrokenStreams) {
  struct Case {
    const char* name;
    std::string response;
    std::string out;
    std::string failure;
  } cases[] = {
      {"broken off mid-body", test::chunked_event_stream({"data: " + kRemoved + "\n\n"}, false),
       "removed  a (Expired)\n", "the connection closed before the reply was complete"},
      {"a line that is not UTF-8", test::chunked_event_stream({"data: " + kRemoved + "\n\n", "data: \xff\n\n"}),
       "removed  a (Expired)\n", "the stream sent a line that is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedServer server(c.response);
    auto run = watch(server);
    EXPECT_EQ(run.out, c.out);
    const std::string expected_tail = c.failure + "\n";
    // Without this check a shorter text would make the unsigned subtraction below wrap and substr
    // throw.
    ASSERT_GE(run.err.size(), expected_tail.size());
    EXPECT_EQ(run.err.substr(run.err.size() - expected_tail.size()), expected_tail) << run.err;
    EXPECT_EQ(run.err.rfind(kBanner + "pivra: ", 0), 0u) << run.err;
    EXPECT_EQ(run.exit_code, 1);
  }
}

TEST(WatchStream, StandardOutputThatTakesNothing) {
  test::ScriptedServer server(test::chunked_event_stream(mixed_stream()));
  // The program's path arrives as $0, so the script need not contain it, and exec makes the exit
  // code the program's own. /dev/full refuses writes with ENOSPC, so the first event line ends the
  // watch.
  auto run = test::run_program("/bin/sh", {"-c", "exec \"$0\" watch >/dev/full", test::pivra_path()},
                               {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "t"}});
  EXPECT_EQ(run.err, kBanner + "pivra: cannot write to standard output: No space left on device\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(WatchStream, ErrorStatus) {
  test::ScriptedServer server("HTTP/1.1 500 Internal Server Error\r\ncontent-type: text/plain\r\ncontent-length: 4\r\n\r\noops");
  auto run = watch(server);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kBanner + "pivra: Pivra rejected the request (500): unknown error\n");
  EXPECT_EQ(run.exit_code, 1);
}

} // namespace
} // namespace pivra::cli
