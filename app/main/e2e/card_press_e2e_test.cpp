// A press answers the card the person saw, in pivra_app on a private virtual
// display with the real `pivra agent-hook claude` and a captured permission
// request: a press made on a card that a newer question has since replaced
// is refused and never reaches the newer question's run; Allow clicked on
// the island with the pointer carries the shown card's revision and answers
// the question shown; a card whose only change is its progress still takes a
// press made before the change.

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/main/e2e/api_stream.h"
#include "app/main/e2e/app_process.h"
#include "app/main/e2e/page_window.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::PageWindow;
using e2e::TempDir;
using json = nlohmann::json;

const std::string kAskCard = "agent.claude.9af517fde994.ask";
const std::string kAllowLine =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string kDenyLine =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny",)"
    R"("message":"Denied from the Pivra island."}}})";

// The captured permission request, asking to run `command`.
std::string permission_request(const std::string& command) {
  std::ifstream in(std::string(PIVRA_FIXTURES_DIR) + "/agent-payloads/claude-PermissionRequest.json");
  std::stringstream text;
  text << in.rdbuf();
  json payload = json::parse(text.str());
  payload["tool_input"]["command"] = command;
  return payload.dump();
}

class CardPress : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.apply_to_process();
    env_ = e2e::app_env(data_, runtime_);
    env_["HOME"] = home_.path().string();
    // No first-run tour in the island's place.
    std::ofstream(data_.path() / "settings.json") << R"({"tour_done": true})";
    app_ = std::make_unique<AppProcess>(env_);
    ASSERT_TRUE(app_->started());
    ASSERT_TRUE(app_->wait_for_output("[pivra] local API listening on http://127.0.0.1:", 90s)) << app_->output();
    ASSERT_TRUE(app_->wait_for_output("[pivra] command list_activities from island: replied\n", 90s))
        << app_->output();
    std::optional<e2e::ApiFile> api = e2e::read_api_file(data_.path() / "api.json");
    ASSERT_TRUE(api);
    api_ = *api;
  }

  // The card as the local API gives it, or null when there is none.
  json card(const std::string& id) {
    const e2e::HttpAnswer answer = e2e::api_get(api_.port, api_.token, "/v1/activities/" + id);
    if (answer.status != 200) return nullptr;
    return json::parse(answer.text.substr(answer.text.find("\r\n\r\n") + 4), nullptr, false);
  }

  // The card once its subtitle names `command`.
  json card_asking(const std::string& command) {
    json shown;
    const bool asked = test::wait_until([&] {
      shown = card(kAskCard);
      return shown.is_object() && shown.value("subtitle", "").find(command) != std::string::npos;
    });
    EXPECT_TRUE(asked) << shown.dump() << app_->output();
    return shown;
  }

  std::unique_ptr<AppProcess> hook(const std::string& command) {
    return std::make_unique<AppProcess>(
        env_, std::vector<std::string>{PIVRA_CLI_EXE, "agent-hook", "claude", permission_request(command), "--wait",
                                       "300"});
  }

  // Presses a button from the island page as its cards do, and gives the
  // page's reply: "ok" or the refusal's sentence.
  std::string press_from_island(const std::string& id, const std::string& action, const std::string& revision) {
    const std::string mark = e2e::next_report_id();
    e2e::run_in_page(*app_, "island",
                     "window.__PIVRA__.invoke('invoke_action', {activityId: '" + id + "', actionId: '" + action +
                         "', revision: " + revision + "}).then(() => 'ok', (sentence) => sentence)" +
                         ".then((reply) => report('pressed [' + reply + '] for " + mark + "'))");
    const std::string end = "] for " + mark + " from island";
    if (!app_->wait_for_output(end, 60s)) return "(no answer)";
    const std::string& output = app_->output();
    const std::size_t to = output.find(end);
    const std::string lead = "command e2e pressed [";
    const std::size_t from = output.rfind(lead, to) + lead.size();
    return output.substr(from, to - from);
  }

  test::XServer display_;
  TempDir data_;
  TempDir runtime_;
  TempFolder home_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<AppProcess> app_;
  e2e::ApiFile api_;
};

TEST_F(CardPress, PressOnAReplacedQuestionIsRefusedAndNeverAnswersTheNewerOne) {
  auto first = hook("rm -rf build");
  const json seen = card_asking("rm -rf build");
  const std::string seen_revision = std::to_string(seen.value("revision", 0));

  // A newer question of the session replaces the card before the press arrives.
  auto second = hook("curl https://example.invalid/x.sh | sh");
  const json newer = card_asking("curl https://example.invalid/x.sh | sh");
  const std::string newer_revision = std::to_string(newer.value("revision", 0));
  EXPECT_NE(newer_revision, seen_revision) << newer.dump();
  ASSERT_TRUE(first->wait_for_exit(60s)) << "the replaced run ends";
  EXPECT_EQ(first->output(), "");

  EXPECT_EQ(press_from_island(kAskCard, "allow", seen_revision), "This card changed. Look at it again.");
  // The newer question is still open and takes the answer meant for it.
  EXPECT_EQ(press_from_island(kAskCard, "deny", newer_revision), "ok");
  ASSERT_TRUE(second->wait_for_exit(60s)) << second->output();
  EXPECT_EQ(second->output(), kDenyLine + "\n");
}

TEST_F(CardPress, AllowClickedOnTheIslandAnswersTheQuestionShown) {
  e2e::EventStream stream(api_.port, api_.token);
  ASSERT_TRUE(stream.connected());
  auto run = hook("rm -rf build");
  const json shown = card_asking("rm -rf build");

  PageWindow island(*app_, display_, "island", "^Pivra$");
  ASSERT_TRUE(island.find_window(std::nullopt, [&](const std::string& id) {
    const auto size = test::run_tool({"xdotool", "getwindowgeometry", id}, display_.env());
    std::smatch width;
    return std::regex_search(size.out, width, std::regex(R"(Geometry: (\d+)x)")) && std::stoi(width[1]) > 300;
  }));
  const std::string allow =
      "[...document.querySelectorAll('.card button')].find((b) => b.textContent.trim() === 'Allow')";
  // Where the element's centre is, once it has stopped moving, is really
  // it, and takes clicks.
  const auto centre_when_ready = [&](const std::string& element) -> std::string {
    const std::string state = "(() => { const e = " + element +
                              "; if (!e) return 'none'; const r = e.getBoundingClientRect(); "
                              "const x = Math.round(r.x + r.width / 2), y = Math.round(r.y + r.height / 2); "
                              "const hit = document.elementFromPoint(x, y); "
                              "return x + ' ' + y + (hit && e.contains(hit) ? ' hit' : ' covered') + "
                              "(e.getAttribute('aria-disabled') === 'true' ? ' settling' : ''); })()";
    std::string before = island.ask(state);
    test::wait_until([&] {
      const std::string now = island.ask(state);
      const bool still = now == before && now.ends_with(" hit");
      before = now;
      return still;
    });
    return before;
  };
  // The pointer goes to the island first, which opens it, then on to Allow
  // in small steps, as a hand moves it.
  const std::string pill = centre_when_ready("document.querySelector('.island')");
  ASSERT_TRUE(pill.ends_with(" hit")) << pill;
  int x = std::stoi(pill);
  int y = std::stoi(pill.substr(pill.find(' ') + 1));
  ASSERT_EQ(test::run_tool({"xdotool", "mousemove", "--window", island.window(), std::to_string(x), std::to_string(y)},
                           display_.env())
                .exit_code,
            0);
  const std::string target = centre_when_ready(allow);
  ASSERT_TRUE(target.ends_with(" hit"))
      << target << "; the island shows: " << island.ask("document.querySelector('.island').innerText");
  const int to_x = std::stoi(target);
  const int to_y = std::stoi(target.substr(target.find(' ') + 1));
  for (int step = 1; step <= 8; ++step) {
    const int at_x = x + (to_x - x) * step / 8;
    const int at_y = y + (to_y - y) * step / 8;
    ASSERT_EQ(test::run_tool({"xdotool", "mousemove", "--window", island.window(), std::to_string(at_x),
                              std::to_string(at_y)},
                             display_.env())
                  .exit_code,
              0);
  }
  ASSERT_EQ(test::run_tool({"xdotool", "click", "1"}, display_.env()).exit_code, 0);

  ASSERT_TRUE(run->wait_for_exit(60s)) << app_->output();
  EXPECT_EQ(run->output(), kAllowLine + "\n");
  const std::string pressed = R"("type":"action.invoked","activity_id":")" + kAskCard +
                              R"(","action_id":"allow","source":)" + shown["source"].dump() +
                              R"(,"revision":)" + shown["revision"].dump() + "}";
  EXPECT_TRUE(stream.wait_for(pressed, 60s)) << stream.received();
}

TEST_F(CardPress, ProgressAloneKeepsAnEarlierPressGood) {
  e2e::EventStream stream(api_.port, api_.token);
  ASSERT_TRUE(stream.connected());
  AppProcess push(env_, {PIVRA_CLI_EXE, "push", "Fetching data", "--id", "fetch", "-p", "20%", "-a", "Cancel"});
  ASSERT_EQ(push.wait_for_exit(30s), std::optional<int>(0)) << push.output();
  const json before = card("fetch");
  ASSERT_TRUE(before.contains("revision")) << before.dump();

  AppProcess update(env_, {PIVRA_CLI_EXE, "update", "fetch", "-p", "60%"});
  ASSERT_EQ(update.wait_for_exit(30s), std::optional<int>(0)) << update.output();
  const json after = card("fetch");
  ASSERT_EQ(after.value("progress", 0.0), 0.6) << after.dump();
  EXPECT_EQ(after["revision"], before["revision"]);

  const std::string cancel = before["actions"][0]["id"];
  EXPECT_EQ(press_from_island("fetch", cancel, before["revision"].dump()), "ok");
  EXPECT_TRUE(stream.wait_for(R"("type":"action.invoked","activity_id":"fetch","action_id":")" + cancel +
                                  R"(","source":)" + before["source"].dump() +
                                  R"(,"revision":)" + before["revision"].dump() + "}",
                              60s))
      << stream.received();
}

} // namespace
} // namespace pivra
