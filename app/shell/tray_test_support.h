#pragma once
// The tray panel as the tests of its buttons see it: a fake application with
// the panel shown and tray_menu_action over the shell's rows and `actions`.
// The test puts the records the buttons need in fake.app's states.

#include <string>

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"
#include "app/shell/tray_commands.h"

namespace pivra::test {

struct TrayPanel {
  FakeApp fake;
  CommandTable table;

  explicit TrayPanel(TrayActions actions = {}) {
    register_tray_commands(table, std::move(actions));
    fake.shell->window_op("tray-menu", WindowOp::show);
    fake.shell->ops.clear();
  }

  void act(const std::string& action) {
    CommandResult reply = call_sync(fake.app, table, "tray_menu_action", nlohmann::ordered_json{{"action", action}},
                                    "tray-menu");
    ASSERT_TRUE(reply.ok()) << reply.error().sentence;
    EXPECT_EQ(reply.value().json, "null");
    fake.shell->run_pending();
  }
  bool visible(const char* label) { return fake.shell->window_status(label).visible; }
};

} // namespace pivra::test
