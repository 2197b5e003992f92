// The pages' commands in pivra_app on a private virtual display, as a busy
// page sends them: rounds of ten weather_search calls sent at once to a
// place search on the loopback that answers only after 12 s, then to one
// that never answers (the search gives up after 15 s), each call answered
// and the local API still healthy after every answer; fifty notes_save
// calls sent without waiting for their replies finish in the order they were
// sent, and after a kill -9 notes.json holds the text of the last answered
// save.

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

} // namespace
} // namespace pivra
