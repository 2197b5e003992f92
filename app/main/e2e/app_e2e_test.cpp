// pivra_app as a whole, on a private virtual display:
// the island page loads from the embedded map, the page's native command is
// answered, and a second start hands over to the first and exits with 0; the
// local API starts at set-up, a card pushed by the command-line tool reaches
// the island page, a press on its button reaches an event-stream client, a
// saved settings record comes back normalised to every window, the settings
// page's update check refuses a service address that is not https before
// sending anything, the Developers section puts the command-line tool on
// PATH and names it in an agent's hooks, and the tray panel's quit ends the
// program with 0; the settings page switches the phone link on, a simulated
// phone pairs and the island hears of it, and switching off ends the
// connection orderly, while two phones paired earlier stay paired beside a
// third whose record was damaged; `--register-cli` and `--unregister-cli`
// change the link and end at once, and `--help` prints the switches and ends.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/main/e2e/api_stream.h"
#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"
#include "core/testing/terminal_session.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::app_env;
using e2e::ApiFile;
using e2e::EventStream;
using e2e::read_api_file;
using e2e::kReport;

// The processes below `pid` whose program is WebKit's web process.
std::vector<std::string> web_processes_below(pid_t pid) {
  std::vector<std::string> pending{std::to_string(pid)};
  std::vector<std::string> found;
  while (!pending.empty()) {
    const std::string parent = pending.back();
    pending.pop_back();
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + parent + "/task", error)) {
      std::istringstream children(read_test_file(task.path() / "children"));
      for (std::string child; children >> child;) {
        pending.push_back(child);
        if (read_test_file("/proc/" + child + "/comm").rfind("WebKitWebProces", 0) == 0) found.push_back(child);
      }
    }
  }
  return found;
}

// The environment a process started with.
std::map<std::string, std::string> environment_of(const std::string& pid) {
  std::istringstream entries(read_test_file("/proc/" + pid + "/environ"));
  std::map<std::string, std::string> variables;
  for (std::string entry; std::getline(entries, entry, '\0');) {
    const std::size_t equals = entry.find('=');
    variables[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
  }
  return variables;
}

TEST(PivraApp, CardsButtonsSettingsAndQuitThroughTheRealPages) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  test::TestHttpsServer update_service(test::TestServerOptions{.tls = false});
  ASSERT_TRUE(update_service.running()) << update_service.error();
  TempDir home;
  std::map<std::string, std::string> env = app_env(data, runtime);
  env["PIVRA_UPDATE_URL"] = update_service.url("/");
  env["HOME"] = home.path().string();

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] local API listening on http://127.0.0.1:", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("\n", 60s));
  std::optional<ApiFile> api = read_api_file(data.path() / "api.json");
  ASSERT_TRUE(api) << "api.json is written before set-up goes on";
  std::smatch listening;
  std::string output = app.output();
  ASSERT_TRUE(std::regex_search(output, listening, std::regex(R"(local API listening on http://127\.0\.0\.1:(\d+)\n)")));
  EXPECT_EQ(std::stoi(listening[1]), api->port);

  // The island page has loaded and follows the store.
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 60s)) << app.output();
  app.send_line("island " + kReport +
                "window.__PIVRA__.listen('activities', (list) => report('activities ' + list.map((a) => "
                "a.id + '/' + a.title).join(','))).then(() => report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();

  EventStream stream(api->port, api->token);
  ASSERT_TRUE(stream.connected());
  ASSERT_TRUE(stream.wait_for("\r\n\r\n", 60s)) << stream.received();
  EXPECT_EQ(stream.received().rfind("HTTP/1.1 200", 0), 0u) << stream.received();

  // A card from the command-line tool reaches the island page.
  AppProcess push(env, {PIVRA_CLI_EXE, "push", "E2E card", "--id", "e2e-card", "-a", "Approve", "--json"});
  std::optional<int> pushed = push.wait_for_exit(20s);
  ASSERT_TRUE(pushed) << push.output();
  ASSERT_EQ(*pushed, 0) << push.output();
  std::smatch action;
  std::string pushed_json = push.output();
  ASSERT_TRUE(std::regex_search(pushed_json, action, std::regex(R"re("actions":\s*\[\s*\{\s*"id":\s*"([^"]+)")re")))
      << pushed_json;
  const std::string action_id = action[1];
  EXPECT_TRUE(app.wait_for_output("[pivra] event activities to island\n", 60s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("command e2e activities e2e-card/E2E card from island", 60s)) << app.output();

  // Texts a script would have to escape, and a list of some hundred KB, reach the page as they
  // were sent and in the order they were sent.
  const std::vector<std::string> titles = {"quote \" apostrophe ' backslash \\ braces ${x} </script>",
                                           "line\nbreak\r\nand \u2028 \u2029 separators",
                                           "emoji \U0001F600 and a tab\tend"};
  const std::string big_icon = "data:image/png;base64," + std::string(100000, 'A');
  app.send_line("island { " + kReport + "const expected = " + nlohmann::json(titles).dump(-1, ' ', true) +
                "; const seen = []; window.__PIVRA__.listen('activities', (list) => { const card = list.find((a) => "
                "a.id === 'e2e-text'); if (!card || card.title === seen[seen.length - 1]) return; seen.push(card.title); "
                "if (seen.length === expected.length) report('texts ' + (JSON.stringify(seen) === "
                "JSON.stringify(expected)) + ' ' + card.icon.length); }).then(() => report('texts listening')) }");
  ASSERT_TRUE(app.wait_for_output("command e2e texts listening from island", 20s)) << app.output();
  for (const std::string& title : titles) {
    AppProcess text_push(env, {PIVRA_CLI_EXE, "push", title, "--id", "e2e-text", "-i", big_icon});
    std::optional<int> done = text_push.wait_for_exit(20s);
    ASSERT_TRUE(done && *done == 0) << text_push.output();
  }
  ASSERT_TRUE(app.wait_for_output("command e2e texts ", 20s)) << app.output();
  EXPECT_TRUE(app.wait_for_output("command e2e texts true " + std::to_string(big_icon.size()) + " from island", 60s))
      << app.output();

  // The page presses the card's button; the press reaches the stream.
  app.send_line("island window.__PIVRA__.invoke('invoke_action', {activityId: 'e2e-card', actionId: '" + action_id +
                "'})");
  ASSERT_TRUE(app.wait_for_output("[pivra] command invoke_action from island: replied\n", 60s)) << app.output();
  ASSERT_TRUE(stream.wait_for("event: action.invoked\n", 60s)) << stream.received();
  EXPECT_TRUE(stream.wait_for(R"("activity_id":"e2e-card","action_id":")" + action_id + R"(","source":"cli")", 60s))
      << stream.received();

  // A saved record comes back normalised, and every page hears of it (once
  // every page follows the settings: the settings and tray pages load while
  // the island is busy, and each listens right after its first get_settings).
  for (const char* window : {"settings", "tray-menu"}) {
    ASSERT_TRUE(app.wait_for_output(std::string("[pivra] command event:listen from ") + window + ": replied\n", 60s))
        << app.output();
  }
  app.send_line("settings " + kReport +
                "window.__PIVRA__.invoke('get_settings').then((s) => window.__PIVRA__.invoke('save_settings', "
                "{settings: {...s, accent: 'red', top_offset: 900}})).then((r) => report('saved ' + r.accent + ' ' + "
                "r.top_offset))");
  ASSERT_TRUE(app.wait_for_output("command e2e saved #8b7bff 200 from settings", 20s)) << app.output();
  for (const char* window : {"island", "settings", "tray-menu"}) {
    EXPECT_TRUE(app.wait_for_output(std::string("[pivra] event settings-changed to ") + window + "\n", 60s))
        << window << "\n" << app.output();
  }

  // The Developers section finds the tool in the built layout, puts it on
  // PATH, and an agent's hooks name it by its absolute path.
  const std::filesystem::path tool = std::filesystem::canonical(PIVRA_APP_EXE).parent_path() / "bin" / "pivra";
  app.send_line("settings { " + kReport +
                "const invoke = window.__PIVRA__.invoke; invoke('get_cli_status').then((s) => { report('cli ' + "
                "JSON.stringify(s)); return invoke('set_cli_on_path', {enabled: true}); }).then((s) => report('cli "
                "on ' + JSON.stringify(s))).then(() => invoke('set_claude_hooks', {enabled: true})).then((a) => "
                "report('agents ' + a.available + ' ' + a.claude)).catch((e) => report('failed ' + e)) }");
  const std::string cli_status = R"({"available":true,"dir":")" + tool.parent_path().string() + R"(","on_path":)";
  ASSERT_TRUE(app.wait_for_output("command e2e agents true true from settings", 30s)) << app.output();
  EXPECT_NE(app.output().find("command e2e cli " + cli_status + "false,\"command\":null} from settings"),
            std::string::npos)
      << app.output();
  // The home folder's ~/.local/bin is not on the test's PATH: a terminal runs the link by its path.
  EXPECT_NE(app.output().find("command e2e cli on " + cli_status + "true,\"command\":\"~/.local/bin/pivra\"} from settings"),
            std::string::npos)
      << app.output();
  EXPECT_EQ(std::filesystem::read_symlink(home.path() / ".local/bin/pivra"), tool);
  EXPECT_NE(read_test_file(home.path() / ".claude/settings.json").find("\"command\": \"" + tool.string() + "\""),
            std::string::npos);

  // The update check asks nothing of a service that is not https (in a
  // block of its own: the page already has a report from above).
  app.send_line("settings { " + kReport +
                "window.__PIVRA__.invoke('check_for_updates').then((r) => report('update ' + r.latest + ' ' + "
                "r.available + ' ' + r.message)) }");
  ASSERT_TRUE(app.wait_for_output("command e2e update null false Could not check for updates: only https addresses "
                                  "are allowed, not " + update_service.url("/v1/pivra/latest") + ". from settings",
                                  30s))
      << app.output();
  EXPECT_EQ(update_service.request_count(), 0u);

  // The four windows' pages, each answering above (the drawing overlay here),
  // share one web process.
  app.send_line("draw " + kReport + "report('draw answers')");
  ASSERT_TRUE(app.wait_for_output("command e2e draw answers from draw", 20s)) << app.output();
  const std::vector<std::string> web_processes = web_processes_below(app.pid());
  ASSERT_EQ(web_processes.size(), 1u);
  // The virtual display has no direct rendering: pivra_app draws without GL
  // and has no GL driver loaded, while the web process (which needs its own)
  // started without the settings that keep it out, and with its script
  // engine's settings, which take effect only from the start.
  const std::string maps = read_test_file("/proc/" + std::to_string(app.pid()) + "/maps");
  EXPECT_EQ(maps.find("_dri.so"), std::string::npos);
  EXPECT_EQ(maps.find("libLLVM"), std::string::npos);
  std::map<std::string, std::string> web_environment = environment_of(web_processes[0]);
  EXPECT_FALSE(web_environment.contains("GDK_GL"));
  EXPECT_FALSE(web_environment.contains("__EGL_VENDOR_LIBRARY_FILENAMES"));
  EXPECT_EQ(web_environment["JSC_useDFGJIT"], "0");

  // The tray panel's quit ends the program with 0 after the stop sequence.
  app.send_line("tray-menu window.__PIVRA__.invoke('tray_menu_action', {action: 'quit'})");
  std::optional<int> code = app.wait_for_exit(30s);
  ASSERT_TRUE(code) << app.output();
  EXPECT_EQ(*code, 0) << app.output();
  EXPECT_NE(app.output().find("[pivra] event loop ended with exit code 0\n"), std::string::npos) << app.output();
  EXPECT_TRUE(stream.wait_for_close(60s));
}

TEST(PivraApp, IslandLoadsAnswersItsCommandAndASecondStartHandsOver) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  const std::map<std::string, std::string> env = app_env(data, runtime);

  AppProcess first(env);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.wait_for_output("[pivra] page ready: island\n", 90s)) << first.output();
  ASSERT_TRUE(first.wait_for_output("[pivra] command get_settings from island: replied\n", 30s)) << first.output();
  EXPECT_EQ(first.output().find("refused navigation"), std::string::npos) << first.output();

  AppProcess second(env);
  ASSERT_TRUE(second.started());
  std::optional<int> code = second.wait_for_exit(30s);
  ASSERT_TRUE(code.has_value()) << second.output();
  EXPECT_EQ(*code, 0) << second.output();
  EXPECT_EQ(second.output().find("page ready"), std::string::npos) << second.output();

  EXPECT_TRUE(first.wait_for_output("[pivra] second start\n", 60s)) << first.output();
  EXPECT_TRUE(first.running());
}

// The PATH switch as a short job: no display, no data folder, exit code 0
// whatever happens, one line saying what it did or why it failed.
TEST(PivraApp, RegisterAndUnregisterTheCommandLineTool) {
  TempDir home;
  const std::map<std::string, std::string> env = {{"HOME", home.path().string()}};
  const std::filesystem::path link = home.path() / ".local/bin/pivra";
  auto run = [&](std::vector<std::string> argv) {
    AppProcess process(env, std::move(argv));
    std::optional<int> code = process.wait_for_exit(30s);
    EXPECT_TRUE(code) << process.output();
    return std::pair(code.value_or(-1), process.output());
  };

  const std::string tool = (std::filesystem::path(PIVRA_APP_EXE).parent_path() / "bin/pivra").string();
  EXPECT_EQ(run({PIVRA_APP_EXE, "--register-cli"}), std::pair(0, "Linked " + link.string() + " -> " + tool + "\n"));
  EXPECT_EQ(run({link.string(), "--version"}), std::pair(0, std::string("pivra 0.5.2\n")));
  EXPECT_EQ(run({PIVRA_APP_EXE, "--register-cli"}), std::pair(0, link.string() + " already links to " + tool + "\n"));
  EXPECT_EQ(run({PIVRA_APP_EXE, "--unregister-cli"}), std::pair(0, "Removed the link " + link.string() + "\n"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  EXPECT_EQ(run({PIVRA_APP_EXE, "--unregister-cli"}), std::pair(0, "No link to this copy's pivra at " + link.string() + "\n"));

  write_test_file(link, "#!/bin/sh\necho mine\n");
  EXPECT_EQ(run({PIVRA_APP_EXE, "--register-cli"}),
            std::pair(0, "[pivra] could not update PATH: " + link.string() +
                             " already exists and is not a link to a pivra tool; it was left as it is\n"));
  EXPECT_EQ(read_test_file(link), "#!/bin/sh\necho mine\n");
}

// Without a display: had the application started, it would end with its
// display error.
TEST(PivraApp, HelpPrintsTheSwitchesAndStartsNothing) {
  TempDir home;
  TempDir runtime;
  AppProcess process({{"HOME", home.path().string()},
                      {"PIVRA_DATA_DIR", (home.path() / "data").string()},
                      {"XDG_RUNTIME_DIR", runtime.path().string()},
                      {"DISPLAY", ""}},
                     {PIVRA_APP_EXE, "--register-cli", "--help"});
  ASSERT_EQ(process.wait_for_exit(30s), std::optional<int>(0)) << process.output();
  EXPECT_EQ(process.output().rfind("Usage: pivra_app [--register-cli | --unregister-cli | --version | --help]\n", 0), 0u)
      << process.output();
  EXPECT_NE(process.output().find("  --unregister-cli  take it off your PATH again, then end\n"), std::string::npos)
      << process.output();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home.path() / ".local/bin/pivra")));
}

// --version answers and an unknown switch is refused with 2, both without a
// display and before the data folder is made: nothing of the application starts.
TEST(PivraApp, VersionAndUnknownSwitchesStartNothing) {
  TempDir home;
  TempDir runtime;
  const std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                               {"PIVRA_DATA_DIR", (home.path() / "data").string()},
                                               {"XDG_RUNTIME_DIR", runtime.path().string()},
                                               {"DISPLAY", ""}};
  struct Case {
    std::vector<std::string> argv;
    int code;
    std::string output;
  };
  const Case cases[] = {
      {{PIVRA_APP_EXE, "--version"}, 0, "pivra_app 0.5.2\n"},
      {{PIVRA_APP_EXE, "-V"}, 0, "pivra_app 0.5.2\n"},
      {{PIVRA_APP_EXE, "--bogus"}, 2, "pivra_app: unknown switch '--bogus' (pivra_app --help lists the switches)\n"},
      {{PIVRA_APP_EXE, "--register-cli", "now"}, 2,
       "pivra_app: unknown switch 'now' (pivra_app --help lists the switches)\n"},
  };
  for (const Case& c : cases) {
    AppProcess process(env, c.argv);
    EXPECT_EQ(process.wait_for_exit(30s), std::optional<int>(c.code)) << c.argv.back() << process.output();
    EXPECT_EQ(process.output(), c.output);
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "data"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home.path() / ".local/bin/pivra")));
}

// The card the shell hook leaves after a 12-s command (above the default
// threshold) is still there after a minute. The minute is the application's
// own: a card pushed with a 60-s ttl next to it is the clock, and its removal
// by the application is the event waited for. The shell finds the tool only
// through the hook, made by the tool's path.
TEST(PivraApp, ShellHookCardOutlastsAMinute) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  TempDir home;
  const std::map<std::string, std::string> env = app_env(data, runtime);
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] local API listening on http://127.0.0.1:", 90s)) << app.output();

  const auto cards = [&env]() {
    AppProcess ls(env, {PIVRA_CLI_EXE, "ls", "--json"});
    EXPECT_EQ(ls.wait_for_exit(20s), std::optional<int>(0)) << ls.output();
    return ls.output();
  };
  // Waits (within `limit`) until `done` holds for the listed cards; gives the last list.
  const auto wait_for_cards = [&cards](auto done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string list = cards();
    while (!done(list) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(500ms);
      list = cards();
    }
    return list;
  };
  const auto has = [](const std::string& part) {
    return [part](const std::string& list) { return list.find(part) != std::string::npos; };
  };

  write_test_file(home.path() / ".bashrc", "PS1='<prompt>'\n");
  test::TerminalSession shell("/bin/bash", {"--noprofile", "--rcfile", (home.path() / ".bashrc").string(), "-i"},
                              {{"PIVRA_DATA_DIR", data.path().string()},
                               {"HOME", home.path().string()},
                               {"PATH", "/usr/bin:/bin"},
                               {"TERM", "dumb"},
                               {"LANG", "C.UTF-8"}});
  ASSERT_TRUE(shell.wait_for("<prompt>", 1)) << shell.shown();
  shell.type_line("eval \"$('" + std::string(PIVRA_CLI_EXE) + "' hook bash)\"");
  ASSERT_TRUE(shell.wait_for("<prompt>", 2)) << shell.shown();
  shell.type_line("sleep 12");
  ASSERT_TRUE(shell.wait_for("<prompt>", 3)) << shell.shown();
  std::string list = wait_for_cards(has(R"("title": "sleep 12")"), 60s);
  ASSERT_TRUE(has(R"("title": "sleep 12")")(list)) << list;
  EXPECT_FALSE(has("expires_at")(list)) << list;

  AppProcess clock(env, {PIVRA_CLI_EXE, "push", "A minute", "--id", "minute", "--ttl", "60s"});
  ASSERT_EQ(clock.wait_for_exit(20s), std::optional<int>(0)) << clock.output();
  list = wait_for_cards([](const std::string& shown) { return shown.find(R"("id": "minute")") == std::string::npos; },
                        180s);
  ASSERT_EQ(list.find(R"("id": "minute")"), std::string::npos) << "the 60-s card was not removed: " << list;
  EXPECT_TRUE(has(R"("title": "sleep 12")")(list)) << list;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The global shortcut as a user meets it: taken by another program at
// start, freed, pressed, held, paused and resumed from the settings page,
// and switched off by saving an empty shortcut.
// With the clipboard feature on, texts copied by another program reach the
// island page; a page's copy puts an item back where other programs read it;
// switching the feature off empties the page's list and removes the file.
TEST(PivraApp, ClipboardHistoryFromOtherProgramsToThePageAndBack) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  std::ofstream(data.path() / "settings.json") << R"({"features":{"clipboard":true}})";
  AppProcess app(app_env(data, runtime));
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command get_clipboard from island: replied\n", 90s)) << app.output();
  app.send_line("island " + kReport +
                "window.__PIVRA__.listen('clipboard', (list) => report('clip ' + list.items.map((i) => i.text)"
                ".join('|'))).then(() => report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();

  // xclip serves from the background until another owner comes; its
  // output goes nowhere, so nothing waits for it.
  auto copy = [&](const std::string& text) {
    const auto done = test::run_tool(
        {"sh", "-c", "printf %s \"$0\" | xclip -selection clipboard -i >/dev/null 2>&1", text}, display.env());
    EXPECT_EQ(done.exit_code, 0);
  };
  // The watcher records only changes after its first look: copy until it sees one.
  const std::string first_seen = "command e2e clip first from island";
  for (int tries = 0; tries < 20 && app.output().find(first_seen) == std::string::npos; ++tries) {
    copy("first");
    app.wait_for_output(first_seen, 2s);
  }
  ASSERT_NE(app.output().find(first_seen), std::string::npos) << app.output();
  copy("second");
  ASSERT_TRUE(app.wait_for_output("command e2e clip second|first from island", 20s)) << app.output();
  EXPECT_EQ(count_of(read_test_file(data.path() / "clipboard.json"), "\"text\""), 2u);

  // Copy on the second row: other programs read it, and it moves to the top.
  app.send_line("island window.__PIVRA__.invoke('get_clipboard').then((list) => "
                "window.__PIVRA__.invoke('clipboard_copy', {id: list.items[1].id}))");
  ASSERT_TRUE(app.wait_for_output("[pivra] command clipboard_copy from island: replied\n", 20s)) << app.output();
  EXPECT_EQ(test::run_tool({"xclip", "-selection", "clipboard", "-o"}, display.env()).out, "first");
  ASSERT_TRUE(app.wait_for_output("command e2e clip first|second from island", 20s)) << app.output();

  // The feature off: the page's list empties and the file goes.
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 60s)) << app.output();
  app.send_line("settings window.__PIVRA__.invoke('get_settings').then((s) => window.__PIVRA__.invoke("
                "'save_settings', {settings: {...s, features: {...s.features, clipboard: false}}}))");
  ASSERT_TRUE(app.wait_for_output("command e2e clip  from island", 20s)) << app.output();
  EXPECT_FALSE(std::filesystem::exists(data.path() / "clipboard.json"));
}

TEST(PivraApp, GlobalShortcutTogglesTheIslandAndFollowsTheSettingsPage) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  const std::map<std::string, std::string> env = app_env(data, runtime);
  auto other_program_grabs = [&](const std::string& expected) {
    auto other = std::make_unique<test::ChildProcess>(
        PIVRA_TEST_X_CLIENT, std::vector<std::string>{"--grab", "0x6e", "12"}, display.env());  // n, Ctrl+Alt
    EXPECT_EQ(other->read_stdout_line(), expected);
    return other;
  };
  auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(test::run_tool(args, display.env()).exit_code, 0);
  };
  const std::string taken =
      R"({"shortcut":"Ctrl+Alt+N","active":false,"paused":false,"error":"Ctrl+Alt+N is already used by another app )"
      R"(or by the desktop. Pick another shortcut."})";
  const std::string paused = R"({"shortcut":"Ctrl+Alt+N","active":false,"paused":true,"error":null})";
  const std::string active = R"({"shortcut":"Ctrl+Alt+N","active":true,"paused":false,"error":null})";
  const std::string toggled = "[pivra] event island-toggle to island\n";

  std::unique_ptr<test::ChildProcess> other = other_program_grabs("grabbed");
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 60s)) << app.output();
  app.send_line("settings " + kReport +
                "let n = 0; window.__PIVRA__.listen('hotkey', (s) => report('hotkey ' + (++n) + ' ' + "
                "JSON.stringify(s))); const poll = () => window.__PIVRA__.invoke('hotkey_status').then((s) => "
                "s.shortcut ? report('at start ' + JSON.stringify(s)) : setTimeout(poll, 50)); poll();");
  ASSERT_TRUE(app.wait_for_output("command e2e at start " + taken + " from settings", 20s)) << app.output();

  // Once the other program is gone, a pause and a resume register it.
  other.reset();
  const std::string pause = "settings window.__PIVRA__.invoke('hotkey_pause', {paused: true})";
  const std::string resume = "settings window.__PIVRA__.invoke('hotkey_pause', {paused: false})";
  app.send_line(pause);
  ASSERT_TRUE(app.wait_for_output("command e2e hotkey 1 " + paused + " from settings", 20s)) << app.output();
  app.send_line(resume);
  ASSERT_TRUE(app.wait_for_output("command e2e hotkey 2 " + active + " from settings", 20s)) << app.output();

  // One press, one toggle; a key held for a second, one more.
  xdotool({"key", "ctrl+alt+n"});
  ASSERT_TRUE(app.wait_for_output(toggled, 20s)) << app.output();
  xdotool({"keydown", "ctrl+alt+n"});
  std::this_thread::sleep_for(1s);
  xdotool({"keyup", "ctrl+alt+n"});
  // Key events reach the shortcut thread before a pause sent after them.
  app.send_line(pause);
  ASSERT_TRUE(app.wait_for_output("command e2e hotkey 3 " + paused + " from settings", 20s)) << app.output();
  EXPECT_EQ(count_of(app.output(), toggled), 2u) << app.output();

  // Paused, the combination is free for others; resumed, it is ours again.
  other = other_program_grabs("grabbed");
  other.reset();
  app.send_line(resume);
  ASSERT_TRUE(app.wait_for_output("command e2e hotkey 4 " + active + " from settings", 20s)) << app.output();

  // Saving no shortcut lets go of it.
  app.send_line("settings window.__PIVRA__.invoke('get_settings').then((s) => window.__PIVRA__.invoke("
                "'save_settings', {settings: {...s, toggle_hotkey: ''}}))");
  ASSERT_TRUE(app.wait_for_output(
      R"(command e2e hotkey 5 {"shortcut":"","active":false,"paused":false,"error":null} from settings)", 20s))
      << app.output();
  other = other_program_grabs("grabbed");
}

TEST(PivraApp, PhoneLinkSwitchedOnPairedAndSwitchedOffThroughThePages) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = app_env(data, runtime);
  env["PIVRA_PHONE_BIND"] = "127.0.0.1";
  env["COMPUTERNAME"] = "E2E PC";
  // Not a first run: the island shows the phone's cards, not the tour's invitation.
  std::ofstream(data.path() / "settings.json") << R"({"tour_done": true})";
  // Phones paired before, one of them with a record that does not read.
  const std::string key = R"(,"name":"Old","key":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8","last_seen":null,)";
  const std::string paired_before = R"({"devices":[{"id":"old-a")" + key + R"("paired_at":1},{"id":"old-b")" + key +
                                    R"("paired_at":"yesterday"},{"id":"old-c")" + key + R"("paired_at":3}]})";
  std::ofstream(data.path() / "phone.json") << paired_before;

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 60s)) << app.output();
  app.send_line("island " + kReport +
                "window.__PIVRA__.listen('phone-live', (l) => report('live ' + l.connected + ' ' + l.name))"
                ".then(() => report('island listens'))");
  ASSERT_TRUE(app.wait_for_output("command e2e island listens from island", 20s)) << app.output();

  // Port 47801 may be held for a while by another run of this test on the
  // same machine: the switch fails with the bind error and is tried again.
  app.send_line("settings " + kReport +
                "const on = (left) => window.__PIVRA__.invoke('set_phone_enabled', {enabled: true}).then("
                "(s) => report('phone on ' + s.running + ' ' + s.address), (e) => (left > 0 && "
                "String(e).includes('in use')) ? setTimeout(() => on(left - 1), 1000) : report('phone failed ' + e));"
                " on(120)");
  ASSERT_TRUE(app.wait_for_output("command e2e phone on true 127.0.0.1:47801 from settings", 150s)) << app.output();
  EXPECT_TRUE(app.wait_for_output("[pivra] event settings-changed to settings\n", 60s)) << app.output();

  app.send_line("settings window.__PIVRA__.invoke('start_phone_pairing').then((p) => report('offer ' + p.uri + "
                "' ' + p.svg.startsWith('<svg')), (e) => report('offer failed ' + e))");
  ASSERT_TRUE(app.wait_for_output(" true from settings", 20s)) << app.output();
  std::smatch offer;
  const std::string output = app.output();
  ASSERT_TRUE(std::regex_search(output, offer, std::regex(R"(command e2e offer (pivra://pair\?\S+) true)")));
  const std::string link = offer[1];
  EXPECT_EQ(link.rfind("pivra://pair?v=1&name=E2E%20PC&hosts=127.0.0.1&port=47801&secret=", 0), 0u) << link;

  test::ChildProcess phone(PIVRA_SIM_PHONE_EXE, {}, {});
  auto ask = [&phone](const std::string& line) {
    phone.write_stdin(line + "\n");
    return phone.read_stdout_line(30s).value_or("(no answer)");
  };
  EXPECT_EQ(ask("id e2e-phone E2E Phone"), "ok");
  EXPECT_EQ(ask("pair " + link).rfind("paired ", 0), 0u);
  EXPECT_EQ(ask("ping"), "ok");
  ASSERT_TRUE(app.wait_for_output("command e2e live true E2E Phone from island", 20s)) << app.output();

  // Text shared from the phone reaches the X11 clipboard.
  EXPECT_EQ(ask(R"(send {"type":"share","text":"from the phone \u00e9"})"), "ok");
  EXPECT_EQ(ask("ping"), "ok");
  EXPECT_EQ(test::run_tool({"xclip", "-selection", "clipboard", "-o"}, display.env()).out, "from the phone \xC3\xA9");

  // A notification titled with markup shows as its literal text and runs
  // nothing.
  const std::string markup = R"(<img src=x onerror=window.__ran=1><b>Bold</b>)";
  EXPECT_EQ(ask(R"(send {"type":"notification","id":"m1","app":"Chat","title":")" + markup + R"("})"), "ok");
  app.send_line("island { " + kReport +
                "const look = () => document.body.textContent.includes('<b>Bold</b>') ? report('markup ' + "
                "(document.querySelectorAll('img[src=\"x\"]').length + [...document.querySelectorAll('b')].filter("
                "(b) => b.textContent === 'Bold').length) + ' ' + window.__ran) : setTimeout(look, 100);"
                " look() }");
  ASSERT_TRUE(app.wait_for_output("command e2e markup 0 undefined from island", 30s)) << app.output();

  // A replyable notification answered in the island's reply box: the phone
  // gets the reply and the card goes.
  EXPECT_EQ(ask(R"(send {"type":"notification","id":"r1","app":"Chat","title":"Ann","text":"lunch at one?",)"
                R"("replyable":true})"),
            "ok");
  // Typed again until the card is gone: a box closed by a lost focus, or an
  // Enter read before the page took the text, sends nothing, and once the
  // reply went the card and its target are gone, so nothing goes twice.
  app.send_line("island { " + kReport +
                "let typed = false; let seen = false; const attempt = () => {"
                " if (!document.body.textContent.includes('lunch at one?')) {"
                " if (!seen) setTimeout(attempt, 100); return; } seen = true;"
                " const t = document.querySelector('textarea.reply-field');"
                " if (!t) { const b = [...document.querySelectorAll('.card-actions button')].find("
                "(b) => b.textContent === 'Reply'); if (b) b.click(); return setTimeout(attempt, 100); }"
                " Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(t, 'on my way');"
                " t.dispatchEvent(new Event('input', {bubbles: true}));"
                " setTimeout(() => { t.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));"
                " if (!typed) { typed = true; report('reply typed'); } setTimeout(attempt, 500); }, 50); };"
                " attempt() }");
  ASSERT_TRUE(app.wait_for_output("command e2e reply typed from island", 30s)) << app.output();
  EXPECT_EQ(ask("recv 20000"), R"(message {"type":"reply","target_id":"r1","text":"on my way"})");
  app.send_line("island { " + kReport +
                "const look = () => document.body.textContent.includes('lunch at one?') ? setTimeout(look, 100) :"
                " report('reply card gone'); look() }");
  ASSERT_TRUE(app.wait_for_output("command e2e reply card gone from island", 30s)) << app.output();

  // Switching off during a new offer: the connection ends orderly and the
  // status shows neither the bridge nor the offer.
  app.send_line("settings window.__PIVRA__.invoke('start_phone_pairing').then(() => window.__PIVRA__.invoke("
                "'set_phone_enabled', {enabled: false})).then((s) => report('phone off ' + s.running + ' ' + "
                "s.address + ' ' + s.pairing + ' ' + s.devices.map((d) => d.id + '/' + d.connected).join()))");
  ASSERT_TRUE(app.wait_for_output(
      "command e2e phone off false null null old-a/false,old-c/false,e2e-phone/false from settings", 20s))
      << app.output();
  EXPECT_EQ(read_test_file(data.path() / "phone.json.bak"), paired_before) << "the damaged file is kept";
  EXPECT_EQ(ask("expect-closed 20000"), "closed");
  ASSERT_TRUE(app.wait_for_output("command e2e live false null from island", 20s)) << app.output();
  EXPECT_EQ(app.output().find("phone connection closed"), std::string::npos) << "an orderly end prints nothing";
  EXPECT_NE(read_test_file(data.path() / "settings.json").find("\"enabled\": false"), std::string::npos);
}

} // namespace
} // namespace pivra
