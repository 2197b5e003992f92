/*
 * Checks exit codes and output at three depths: single functions called directly, run_cli inside
 * this process with temporary files as its streams, and the built program started as a child. The
 * in-process commands get a scripted server's address through the environment, which is set before
 * the runs and removed after them. The child writes to two files in a temporary folder, so
 * standard output and standard error can be compared separately.
 */
#include "cli/main/entry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "cli/api/test_process.h"
#include "core/testing/temp_folder.h"

// POSIX has the program declare this itself; run_binary passes it on so that the child gets the
// same environment.
extern char** environ;

namespace pivra::cli {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome run_in_process(std::string_view program, const std::vector<std::string>& words) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int code = run_cli(program, words, out, err);
  // A tmpfile is deleted when it is closed, so both are read before that.
  Outcome run{code, read_test_stream(out), read_test_stream(err)};
  std::fclose(out);
  std::fclose(err);
  return run;
}

// One reply for every request: each command reads it in its own way.
TEST(Entry, EveryCommandReachesItsOwnHandler) {
  const std::string body = R"({"session":null,"focused_today_ms":0,"sessions_today":0})";
  // The length is computed from the body, so the two stay in step when the body is edited.
  test::ScriptedServer server("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body);
  // The last argument replaces a value already present, so a developer's own setting does not
  // reach the test.
  setenv("PIVRA_URL", server.url().c_str(), 1);
  setenv("PIVRA_TOKEN", "t", 1);
  // The one body gives three outcomes: focus finds its fields (zero milliseconds become "<1m"),
  // usage cannot read it as its own reply and fails with 1, and status finds no version and prints
  // "?".
  const struct {
    std::vector<std::string> words;
    int code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"focus", "stop"}, 0, "No focus session running. Today: <1m focused in 0 sessions.\n", ""},
      {{"usage", "--days", "7"}, 1, "", "pivra: Failed to read JSON: "},
      {{"status"}, 0, "Pivra is running (version ?).\n", ""},
  };
  for (const auto& c : cases) {
    // Results go to standard output itself, flushed line by line.
    testing::internal::CaptureStdout();
    const Outcome run = run_in_process("pivra", c.words);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.code, c.code) << c.words[0];
    EXPECT_EQ(printed, c.out) << c.words[0];
    // Only the beginning given in the case is compared; what follows is the JSON reader's own
    // wording.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.words[0];
  }
  unsetenv("PIVRA_URL");
  unsetenv("PIVRA_TOKEN");
}

// A success value passes through as the exit code, so 42 stays 42. Of the failures only
// not_running gives 3; a rejected request, another request error and a plain message all give 1.
TEST(Entry, FailuresPrintOneLineAndPickTheExitCode) {
  const struct {
    HandlerResult result;
    int code;
    std::string err;
  } cases[] = {
      {HandlerResult(0u), 0, ""},
      {HandlerResult(42u), 42, ""},
      {HandlerResult(CliError(RequestError::not_running("/d/api.json not found"))), 3,
       "pivra: Pivra does not seem to be running (/d/api.json not found). Start the Pivra app and try again.\n"},
      {HandlerResult(CliError(RequestError::rejected(401, "missing or invalid token"))), 1,
       "pivra: Pivra rejected the request (401): missing or invalid token\n"},
      {HandlerResult(CliError(RequestError::other("Failed to read JSON: EOF"))), 1,
       "pivra: Failed to read JSON: EOF\n"},
      {HandlerResult(CliError::message("'5x' is not a valid duration")), 1, "pivra: '5x' is not a valid duration\n"},
  };
  for (const auto& c : cases) {
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(finish_command(c.result, err), c.code);
    EXPECT_EQ(read_test_stream(err), c.err);
    std::fclose(err);
  }
}

TEST(Entry, UsageLinesNameTheProgramAsCalled) {
  EXPECT_EQ(program_name_of("C:\\Program Files\\Pivra\\pivra.exe"), "pivra.exe");
  EXPECT_EQ(program_name_of("/usr/local/bin/pivra"), "pivra");
  EXPECT_EQ(program_name_of("pivra"), "pivra");
  // The last component "piv\xFFra" is not valid UTF-8, so the fallback name is used rather than a
  // repaired one.
  EXPECT_EQ(program_name_of("/opt/\xFF/piv\xFFra"), "pivra");
  EXPECT_EQ(program_name_of("/bin/"), "pivra");
  EXPECT_EQ(program_name_of(""), "pivra");

  // Follows the name through a whole run: "/opt/tools/pv" becomes "pv", and rm without its id is
  // refused with usage under that name.
  const Outcome run = run_in_process("/opt/tools/pv", {"rm"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("\nUsage: pv rm <ID>\n"), std::string::npos) << run.err;
}

// The real program, as a shell or a script starts it.
Outcome run_binary(const std::vector<std::string>& words) {
  const std::string program = std::string(PIVRA_BINARY_DIR) + "/cli/pivra";
  const TempFolder dir;
  const std::string out_path = (dir / "out").string();
  const std::string err_path = (dir / "err").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input the child can neither wait on a terminal nor use up the test
  // runner's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The pointers borrow from program and words, which outlive the spawn call. The casts only
  // satisfy the signature; posix_spawn does not change the strings.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  // The argument list has to end with a null pointer.
  argv.push_back(nullptr);

  pid_t pid;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << program;
  int status = 0;
  // pid is set only when the spawn succeeded. Waiting also ensures the output files are complete
  // before they are read.
  if (spawned == 0) waitpid(pid, &status, 0);

  // -1 marks a child ended by a signal, which no real exit code can equal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_test_file(out_path), read_test_file(err_path)};
}

TEST(Program, ExitCodesAndStreams) {
  const Outcome bare = run_binary({});
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.out, "");
  // 41 is the length of the expected line with its newline, and 57 is the same for the push help
  // below; the rest of the help text is left unchecked.
  EXPECT_EQ(bare.err.substr(0, 41), "Show live activities on the Pivra island\n");

  const Outcome version = run_binary({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "pivra 0.5.2\n");
  EXPECT_EQ(version.err, "");

  const Outcome help = run_binary({"push", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.substr(0, 57), "Show an activity (or replace the one with the same --id)\n");
  EXPECT_EQ(help.err, "");

  const Outcome agents = run_binary({"agents"});
  EXPECT_EQ(agents.code, 2);
  EXPECT_EQ(agents.out, "");
  EXPECT_NE(agents.err.find("Usage: pivra agents <COMMAND>"), std::string::npos) << agents.err;

  // A value the command line cannot take: 2, naming the option.
  const Outcome refused = run_binary({"push", "Build", "--progress", "150"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
            "error: invalid value '150' for '--progress <PROGRESS>': progress '150' is out of range");

  // What fails after the command line was read: 1.
  const Outcome failed = run_binary({"agents", "install", "--agent", "claude", "--exe", "/nonexistent/pivra"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "pivra: /nonexistent/pivra does not exist\n");
}

TEST(Program, BadBytesAreUsageErrors) {
  const Outcome run = run_binary({"push", "Build", "--title\xFF", "x\xC0"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  // The bad byte in the option name is shown as U+FFFD, whose UTF-8 bytes are EF BF BD, so the
  // message itself stays valid text.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "error: unexpected argument '--title\xEF\xBF\xBD' found");

  // Here the bad bytes stand in a value, and the first line of the error does not repeat them.
  const Outcome value = run_binary({"timer", "5m", "\xFF\xFE"});
  EXPECT_EQ(value.code, 2);
  EXPECT_EQ(value.err.substr(0, value.err.find('\n')), "error: invalid UTF-8 was detected");
}

} // namespace
} // namespace pivra::cli
