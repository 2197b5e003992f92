// The API test host in phone mode with the simulated phone program, the way
// tests of other programs and the benchmarks drive them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "app/api/test_http_client.h"
#include "core/testing/child_process.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Runs a child program as a conversation: one line in, one line out. A command that answered with
// more or fewer lines would shift the answers after it.
class Program {
 public:
  Program(const std::string& path, const std::vector<std::string>& args, const test::EnvChanges& env = {})
      : process_(path, args, env) {}
  // A missing line becomes a text that matches no expected answer, so the check fails with
  // something readable.
  std::string line() { return process_.read_stdout_line(30s).value_or("(nothing)"); }
  std::string ask(const std::string& command) {
    process_.write_stdin(command + "\n");
    return line();
  }

 private:
  test::ChildProcess process_;
};

// Follows one phone from pairing to removal, with both programs as real child processes. The steps
// build on each other: the link comes from the host, the phone pairs with it, and the later
// commands name the phone by the id "pixel" given here.
TEST(TestHostPhoneMode, APhonePairsSendsAndIsSentTo) {
  TempFolder data;
  const std::string build = PIVRA_BINARY_DIR;
  // The host gets a data folder of its own; the api.json read further down comes from there.
  Program host(build + "/app/test_host/pivra_test_host", {"--phone-port", "0"}, {{"PIVRA_DATA_DIR", data.path().string()}});
  // The host prints its API address first and the phone address second, so the two lines must be
  // read in this order.
  ASSERT_EQ(host.line().rfind("http://127.0.0.1:", 0), 0u);
  const std::string bridge = host.line();
  ASSERT_EQ(bridge.rfind("phone 127.0.0.1:", 0), 0u) << bridge;

  const std::string link = host.ask("phone-pair");
  ASSERT_EQ(link.rfind("pivra://pair?v=1&", 0), 0u) << link;
  Program phone(build + "/phone/sim/pivra_sim_phone", {});
  EXPECT_EQ(phone.ask("id pixel Pixel 8"), "ok");
  EXPECT_EQ(phone.ask("pair " + link).rfind("paired ", 0), 0u);
  EXPECT_EQ(phone.ask("ping"), "ok");

  EXPECT_EQ(host.ask("phone-queue pixel share hello there"), "true");
  EXPECT_EQ(phone.ask("recv"), R"(message {"type":"share","text":"hello there"})");
  // An id that was not paired is refused.
  EXPECT_EQ(host.ask("phone-queue nobody ring on"), "false");

  EXPECT_EQ(phone.ask(R"(send {"type":"battery","percent":9})"), "ok");
  EXPECT_EQ(phone.ask("ping"), "ok");  // the battery report has been handled
  // Both the card and the live state must show the 9 percent from the same report.
  EXPECT_NE(host.ask("list").find(R"("title":"Phone battery low","subtitle":"Pixel 8 · 9%")"), std::string::npos);
  EXPECT_NE(host.ask("phone-live").find(R"("battery":{"percent":9,"charging":false})"), std::string::npos);

  // A phone notification is a card that API clients read like any other.
  EXPECT_EQ(phone.ask(R"(send {"type":"notification","id":"n1","app":"Instagram","title":"Instagram","text":"Use 482 913 to verify your account"})"),
            "ok");
  EXPECT_EQ(phone.ask("ping"), "ok");
  nlohmann::json api;
  // The port and the token that the API request needs are both in this file.
  std::ifstream(data.path() / "api.json") >> api;
  const std::string port = std::to_string(api["port"].get<int>());
  test::TestConnection client(static_cast<std::uint16_t>(api["port"].get<int>()));
  ASSERT_TRUE(client.send("GET /v1/activities HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                          "\r\nAuthorization: Bearer " + api["token"].get<std::string>() + "\r\n\r\n"));
  const auto answer = client.read_answer(10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  const nlohmann::json listed = nlohmann::json::parse(answer->body);
  // The code arrives as "482 913" and the title carries it without the space. The card is searched
  // for because the battery card may be listed too.
  const auto code = std::find_if(listed.begin(), listed.end(), [](const nlohmann::json& card) {
    return card["title"] == "Code 482913";
  });
  ASSERT_NE(code, listed.end()) << answer->body;
  EXPECT_EQ((*code)["source"], "pivra.phone");
  EXPECT_EQ((*code)["subtitle"], "Instagram \u00b7 Instagram");
  EXPECT_EQ((*code)["actions"][0]["label"], "Copy code");

  EXPECT_EQ(phone.ask("close"), "ok");
  std::string ends = "[]";
  // The host notices the closed connection in its own time, so it is asked up to 100 times, 50 ms
  // apart, about 5 seconds.
  for (int i = 0; i < 100 && ends == "[]"; ++i) {
    ends = host.ask("phone-ends");
    if (ends == "[]") std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(ends, R"(["End of file"])");
  EXPECT_EQ(host.ask("phone-remove pixel"), "true");
  EXPECT_EQ(host.ask("stop"), "ok");
}

} // namespace
} // namespace pivra
