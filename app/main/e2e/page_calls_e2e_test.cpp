// The pages' commands in pivra_app on a private virtual display, as a busy
// page sends them: rounds of ten weather_search calls sent at once to a
// place search on the loopback that answers only after 12 s, then to one
// that never answers (the search gives up after 15 s), each call answered
// and the local API still healthy after every answer; fifty notes_save
// calls sent without waiting for their replies finish in the order they were
// sent, and after a kill -9 notes.json holds the text of the last answered
// save. While the QR tool reads the clipboard from an owner that never
// answers, or from one that trickles its text in INCR pieces, the settings
// and a press on a card answer at once, the tool ends with a sentence, and
// Quit from the tray panel ends the program promptly with 0.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/api_stream.h"
#include "app/main/e2e/app_process.h"
#include "core/testing/child_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;

bool healthy(const e2e::ApiFile& api) {
  return e2e::api_get(api.port, api.token, "/v1/health").status == 200;
}

// The page is busy as a real one is: its calls carry many distinct names,
// and while the slow answers come in it sends quick calls of its own. The
// engine drops the JavaScript context of quiet pages after some seconds; an
// answer that released it then tore a JavaScript engine down inside the
// reply, which brought the application down in about a third of such rounds.
TEST(PageCalls, AnswersThatComeLateOrNeverLeaveTheApplicationRunning) {
  test::XServer display;
  display.apply_to_process();
  std::atomic<bool> answers{true};
  test::TestHttpsServer service(
      [&](const test::TestRequest& request, test::TestResponse& response) {
        if (request.path() != "/v1/search") return static_cast<void>(response.send({404, ""}));
        if (!answers.load()) return response.hold();
        if (response.wait(12s)) response.send({200, R"({"results":[]})"});
      },
      test::TestServerOptions{.tls = false});
  ASSERT_TRUE(service.running()) << service.error();
  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["PIVRA_GEOCODING_URL"] = service.url();
  env["PIVRA_FORECAST_URL"] = service.url();
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 90s)) << app.output();
  std::optional<e2e::ApiFile> api = e2e::read_api_file(data.path() / "api.json");
  ASSERT_TRUE(api);

  struct Round {
    std::string name;
    bool service_answers;
    int busy_from_ms;  // when the page starts its quick calls, shortly before the answers come
    std::string answer;  // as the page reports it
  };
  const std::vector<Round> rounds = {
      {"late1", true, 10800, "[]"},
      {"late2", true, 10800, "[]"},
      {"late3", true, 10800, "[]"},
      {"never1", false, 13800, "Couldn't reach the weather service."},
      {"never2", false, 13800, "Couldn't reach the weather service."},
      {"never3", false, 13800, "Couldn't reach the weather service."},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    answers = round.service_answers;
    const std::string answered = "command e2e " + round.name + " answered ";
    e2e::run_in_page(
        app, "island",
        "const names = (tag) => Object.fromEntries(Array.from({length: 300}, (_, k) => [tag + '_' + k, tag + k])); "
        "for (let i = 0; i < 10; i++) window.__PIVRA__.invoke('weather_search', {query: 'Oslo', extra: names('" +
            round.name + "_' + i)}).then((places) => report('" + round.name +
            " answered ' + JSON.stringify(places)), (sentence) => report('" + round.name +
            " answered ' + sentence)); "
            "setTimeout(() => { let n = 0; const busy = setInterval(() => window.__PIVRA__.invoke('get_settings', "
            "names('" + round.name + "_busy' + n++)).catch(() => {}), 50); setTimeout(() => clearInterval(busy), 4000); "
            "}, " + std::to_string(round.busy_from_ms) + ");");
    for (std::size_t n = 1; n <= 10; ++n) {
      ASSERT_TRUE(app.wait_for_count(answered, n, 60s)) << app.output();
      ASSERT_TRUE(app.running()) << app.output();
      EXPECT_TRUE(healthy(*api)) << app.output();
    }
    EXPECT_EQ(app.occurrences(answered + round.answer + " from island"), 10u) << app.output();
  }
  EXPECT_TRUE(app.running()) << app.output();
}

TEST(PageCalls, SerialCommandsSentWithoutWaitingFinishInOrderAndTheLastAnsweredSaveIsStored) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  AppProcess app(e2e::app_env(data, runtime));
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 90s)) << app.output();

  // One note, then fifty saves of it sent at once; the page reports the
  // order of the answers and the last answer's text as soon as all are in.
  e2e::run_in_page(app, "island",
                   "window.__PIVRA__.invoke('notes_save', {id: null, text: 'first'}).then((note) => { "
                   "const order = []; let last = ''; const saves = []; "
                   "for (let i = 0; i < 50; i++) saves.push(window.__PIVRA__.invoke('notes_save', "
                   "{id: note.id, text: 'text ' + i}).then((saved) => { order.push(i); last = saved.text; })); "
                   "return Promise.all(saves).then(() => report('saved in order ' + "
                   "(order.join() === [...Array(50).keys()].join()) + ' last ' + last + ' done')); "
                   "}).catch((e) => report('saved failed ' + e + ' done'))");
  ASSERT_TRUE(app.wait_for_output(" done from island", 60s)) << app.output();
  kill(-app.pid(), SIGKILL);
  EXPECT_NE(app.output().find("command e2e saved in order true last text 49 done from island"), std::string::npos)
      << app.output();
  ASSERT_TRUE(app.wait_for_exit(30s));

  const std::string stored = read_test_file(data.path() / "notes.json");
  EXPECT_TRUE(std::regex_search(stored, std::regex(R"("text": ?"text 49")"))) << stored;
  EXPECT_EQ(stored.find("\"first\""), std::string::npos) << stored;
}

// The id of the one action of a card pushed through the command-line tool.
std::string push_card(const std::map<std::string, std::string>& env, const std::string& id) {
  AppProcess push(env, {PIVRA_CLI_EXE, "push", "Card", "--id", id, "-a", "Approve", "--json"});
  std::optional<int> pushed = push.wait_for_exit(30s);
  EXPECT_TRUE(pushed && *pushed == 0) << push.output();
  std::smatch action;
  const std::string json = push.output();
  if (!std::regex_search(json, action, std::regex(R"re("actions":\s*\[\s*\{\s*"id":\s*"([^"]+)")re"))) return "";
  return action[1];
}

TEST(PageCalls, AClipboardOwnerThatIsSlowOrDeadHoldsUpNoOtherCommandAndQuitEndsPromptly) {
  struct Owner {
    std::string name;
    std::string flag;  // of the test X client
  };
  for (const Owner& owner : {Owner{"silent", "--clipboard-silent"}, Owner{"trickling", "--clipboard-trickle"}}) {
    SCOPED_TRACE(owner.name);
    test::XServer display;
    display.apply_to_process();
    TempDir data;
    TempDir runtime;
    const std::map<std::string, std::string> env = e2e::app_env(data, runtime);
    AppProcess app(env);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 90s)) << app.output();
    ASSERT_TRUE(app.wait_for_output("[pivra] page ready: tray-menu\n", 90s)) << app.output();
    const std::string action = push_card(env, "e2e-card");
    ASSERT_FALSE(action.empty());
    test::ChildProcess clipboard(PIVRA_TEST_X_CLIENT, {owner.flag}, display.env());
    ASSERT_EQ(clipboard.read_stdout_line(), "clipboard owned");

    // The page notes when the QR tool's answer comes; the settings and the
    // press must come before it.
    e2e::run_in_page(
        app, "island",
        "let qrDone = false; window.__PIVRA__.invoke('qr_from_clipboard').then(() => 'a code', (e) => e)"
        ".then((s) => { qrDone = true; report('qr ended: ' + s); }); "
        "window.__PIVRA__.invoke('get_settings').then(() => report('settings answered, qr out ' + !qrDone)); "
        "window.__PIVRA__.invoke('invoke_action', {activityId: 'e2e-card', actionId: '" + action +
            "'}).then(() => report('press answered, qr out ' + !qrDone));");
    EXPECT_TRUE(app.wait_for_output("command e2e settings answered, qr out true from island", 30s)) << app.output();
    EXPECT_TRUE(app.wait_for_output("command e2e press answered, qr out true from island", 30s)) << app.output();
    EXPECT_TRUE(app.wait_for_output("command e2e qr ended: The program that holds the clipboard did not answer in "
                                    "time. Copy the text again, then open this again from island",
                                    30s))
        << app.output();

    // Quit while another read is out: the settings answering while it is
    // out shows that the read has reached the program.
    e2e::run_in_page(app, "island",
                     "let again = false; window.__PIVRA__.invoke('qr_from_clipboard').finally(() => { again = true; }); "
                     "window.__PIVRA__.invoke('get_settings').then(() => report('second read out ' + !again));");
    ASSERT_TRUE(app.wait_for_output("command e2e second read out true from island", 30s)) << app.output();
    app.send_line("tray-menu window.__PIVRA__.invoke('tray_menu_action', {action: 'quit'})");
    ASSERT_TRUE(app.wait_for_output("[pivra] command tray_menu_action from tray-menu: replied\n", 30s)) << app.output();
    const auto quit_at = std::chrono::steady_clock::now();
    std::optional<int> code = app.wait_for_exit(30s);
    const auto quit_took = std::chrono::steady_clock::now() - quit_at;
    ASSERT_TRUE(code) << app.output();
    EXPECT_EQ(*code, 0) << app.output();
    EXPECT_LT(quit_took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(quit_took).count() << " ms";
  }
}

} // namespace
} // namespace pivra
