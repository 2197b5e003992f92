// The quick tools of pivra_app on a private virtual display: the colour
// picker started as the Colour tile starts it, the pointer moved onto a red
// window of another program and clicked (xdotool): "#FF0000" is on the
// clipboard (xclip), the island's card says so, and the window heard neither
// the press nor the release; Esc cancels with the clipboard unchanged.
// Keep-awake takes a logind inhibitor from a mock logind and gives it back.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::app_env;

std::string cards(const std::map<std::string, std::string>& env) {
  AppProcess listing(env, {PIVRA_CLI_EXE, "ls", "--json"});
  listing.wait_for_exit(20s);
  return listing.output();
}

std::string clipboard(const test::XServer& display) {
  return test::run_tool({"xclip", "-o", "-selection", "clipboard"}, display.env()).out;
}

std::string inhibitors(const test::MessageBus& bus) {
  return bus.call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager.ListInhibitors")
      .out;
}

TEST(PivraApp, ColourPickerCopiesTheClickedPixelAndKeepAwakeHoldsAnInhibitor) {
  test::XServer display;
  display.apply_to_process();
  test::MessageBus system_bus;
  test::DbusMock logind(system_bus, "logind", "org.freedesktop.login1");
  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = app_env(data, runtime);
  env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus.address();
  env["DISPLAY"] = display.display();

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] local API listening on http://127.0.0.1:", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();

  test::TestWindow red(PIVRA_TEST_X_CLIENT, display.env(), {"--window", "Red", "--background", "0xff0000", "--report-buttons"});
  ASSERT_EQ(test::run_tool({"xdotool", "mousemove", "--sync", "--window", red.id(), "80", "80"}, display.env()).exit_code, 0);

  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('pick_colour')");
  EXPECT_TRUE(test::wait_until([&] { return cards(env).find("Click to copy") != std::string::npos; }, 30s))
      << cards(env) << app.output();
  EXPECT_NE(cards(env).find(R"("title": "#FF0000")"), std::string::npos) << cards(env);
  ASSERT_EQ(test::run_tool({"xdotool", "click", "1"}, display.env()).exit_code, 0);
  EXPECT_TRUE(test::wait_until([&] { return cards(env).find(R"("title": "Copied #FF0000")") != std::string::npos; }, 30s))
      << cards(env);
  EXPECT_NE(cards(env).find(R"x("subtitle": "rgb(255, 0, 0)")x"), std::string::npos) << cards(env);
  EXPECT_TRUE(test::wait_until([&] { return clipboard(display) == "#FF0000"; }, 20s)) << clipboard(display);
  EXPECT_FALSE(red.process().read_stdout_line(500ms)) << "the picked click reached the window";

  // Esc cancels: the card goes and the clipboard keeps the colour.
  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('pick_colour')");
  EXPECT_TRUE(test::wait_until([&] { return cards(env).find("Click to copy") != std::string::npos; }, 30s)) << cards(env);
  ASSERT_EQ(test::run_tool({"xdotool", "key", "Escape"}, display.env()).exit_code, 0);
  EXPECT_TRUE(test::wait_until([&] { return cards(env).find("pivra.colour") == std::string::npos; }, 30s)) << cards(env);
  EXPECT_EQ(clipboard(display), "#FF0000");

  // With the picker gone the window hears the next click.
  ASSERT_EQ(test::run_tool({"xdotool", "click", "1"}, display.env()).exit_code, 0);
  EXPECT_EQ(red.process().read_stdout_line(), "press 1");

  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('set_keep_awake', {enabled: true})");
  EXPECT_TRUE(test::wait_until([&] { return inhibitors(system_bus).find("sleep:idle") != std::string::npos; }, 30s))
      << inhibitors(system_bus) << app.output();
  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('set_keep_awake', {enabled: false})");
  EXPECT_TRUE(test::wait_until([&] { return inhibitors(system_bus).find("sleep:idle") == std::string::npos; }, 30s))
      << inhibitors(system_bus);
}

} // namespace
} // namespace pivra
