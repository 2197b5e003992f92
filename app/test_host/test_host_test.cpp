// The test host program as the command-line tool's tests will use it: a
// child process with its own data folder, driven line by line.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app/api/api_info.h"
#include "app/api/api_test_support.h"

namespace pivra {
namespace {

using test::EventStreamReader;
using test::TempDir;
using test::TestConnection;

// Owns the child and the parent's ends of both pipes. The exchange is lockstep: a command writes
// one line and reads one line back, so the greeting must be taken with line() before the first
// command, or the replies would be off by one.
class TestHost {
 public:
  // The child puts its pipe ends on descriptors 0 and 1, and both sides close the ends they do not
  // use; a stray write end would keep the reader from seeing end of file. If a pipe fails, the
  // streams stay null and line() gives an empty string, which fails the test's first check.
  explicit TestHost(const std::string& data_dir) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::setenv("PIVRA_DATA_DIR", data_dir.c_str(), 1);
      // Should execl fail, _exit(127) ends the child without flushing stdio buffers or running
      // exit handlers that fork copied from the test process.
      const std::string program = std::string(PIVRA_BINARY_DIR) + "/app/test_host/pivra_test_host";
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = ::fdopen(to_child[1], "w");
    output_ = ::fdopen(from_child[0], "r");
  }
  // A failed ASSERT returns early with the child still running, so it is killed and reaped here.
  // After wait_exit() the pid is released and may belong to another process, hence the waited_
  // check.
  ~TestHost() {
    if (input_ != nullptr) std::fclose(input_);
    if (output_ != nullptr) std::fclose(output_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::string line() {
    char buffer[65536];
    if (output_ == nullptr || std::fgets(buffer, sizeof buffer, output_) == nullptr) return {};
    std::string text = buffer;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  std::string command(const std::string& text) {
    // A stream on a pipe is fully buffered, so without the flush the child would see nothing and
    // line() would block.
    std::fputs((text + "\n").c_str(), input_);
    std::fflush(input_);
    return line();
  }

  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    // -1 stands for death by a signal; real exit statuses are 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
};

TEST(TestHostProgram, PressRemoveListStop) {
  TempDir dir;
  TestHost host(dir.path().string());
  const std::string first = host.line();
  const std::string prefix = "http://127.0.0.1:";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  const std::size_t blank = first.find(' ');
  ASSERT_NE(blank, std::string::npos);
  EXPECT_EQ(first.substr(blank + 1), dir.path().string());
  const auto port = static_cast<std::uint16_t>(std::stoul(first.substr(prefix.size())));

  // api.json in the given data folder names the port and the token.
  const auto info = parse_api_info(test::read_file(dir.path() / "api.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->port, port);
  const std::string auth = "Host: 127.0.0.1:" + std::to_string(port) +
                           "\r\nAuthorization: Bearer " + info->token + "\r\n";

  // Opened before the first activity is posted, so that its frame can be expected as the first one
  // on the stream.
  TestConnection stream(port);
  ASSERT_TRUE(stream.send("GET /v1/events HTTP/1.1\r\n" + auth + "\r\n"));
  ASSERT_TRUE(stream.read_answer(std::chrono::seconds(10), /*head=*/true));
  EventStreamReader events(stream);

  const std::string body =
      R"({"id":"perm","source":"claude","title":"Allow?","actions":[{"id":"allow","label":"Allow","dismiss":true},{"id":"deny","label":"Deny"}]})";
  TestConnection client(port);
  auto created = client.exchange("POST /v1/activities HTTP/1.1\r\n" + auth +
                                 "Content-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201);
  EXPECT_EQ(events.frames(1), test::updated_frame(created->body));

  EXPECT_EQ(host.command("list"), "[" + created->body + "]");
  EXPECT_EQ(host.command("press perm nothing"), "error unknown action");

  // A press on a button that does not dismiss only announces the press, with
  // the revision of the card it was made on.
  EXPECT_EQ(host.command("press perm deny"), "ok");
  EXPECT_EQ(events.frames(1),
            "event: action.invoked\n"
            R"(data: {"type":"action.invoked","activity_id":"perm","action_id":"deny","source":"claude","revision":1})"
            "\n\n");

  // A dismissing press: the press first, then the removal.
  EXPECT_EQ(host.command("press perm allow"), "ok");
  EXPECT_EQ(events.frames(2),
            "event: action.invoked\n"
            R"(data: {"type":"action.invoked","activity_id":"perm","action_id":"allow","source":"claude","revision":1})"
            "\n\n" +
                test::removed_frame("perm", "dismissed"));
  EXPECT_EQ(host.command("press perm allow"), "error activity not found");
  EXPECT_EQ(host.command("list"), "[]");

  // The length of 25 includes the blank after the closing brace; the JSON itself is 24 bytes.
  ASSERT_EQ(client.exchange("POST /v1/activities HTTP/1.1\r\n" + auth +
                            "Content-Type: application/json\r\nContent-Length: 25\r\n\r\n"
                            R"({"id":"x1","title":"Tx"} )")
                ->status,
            201);
  // Takes the frame for the new card off the stream, so that the next read sees the removal.
  events.frames(1);
  EXPECT_EQ(host.command("remove x1 expired"), "ok");
  EXPECT_EQ(events.frames(1), test::removed_frame("x1", "expired"));
  EXPECT_EQ(host.command("remove x1"), "error activity not found");
  EXPECT_EQ(host.command("jump"), "error unknown command");

  EXPECT_EQ(host.command("stop"), "ok");
  EXPECT_EQ(host.wait_exit(), 0);
}

}  // namespace
}  // namespace pivra
