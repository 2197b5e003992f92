#pragma once
// The quick tools as their tests see them: a fake application with the
// tools' commands, an activity store on a clock the test moves, and a
// ToolsState whose "tools" events reach the island page.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"
#include "app/tools/tools_commands.h"
#include "app/tools/tools_state.h"

namespace pivra::test {

struct ToolsIsland {
  FakeApp fake;
  CommandTable table;
  std::shared_ptr<std::atomic<std::uint64_t>> clock = std::make_shared<std::atomic<std::uint64_t>>(1'700'000'000'000);
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>([clock = clock] { return clock->load(); });
  std::shared_ptr<KeepAwakeChannel> keep_awake = std::make_shared<KeepAwakeChannel>();
  std::shared_ptr<ToolsState> tools;

  ToolsIsland() {
    std::weak_ptr<App> weak = fake.app;
    tools = std::make_shared<ToolsState>("/nonexistent", store, std::make_shared<ShelfStore>(), keep_awake,
                                         [weak](const ToolsStatus& status) {
                                           if (AppHandle app = weak.lock()) emit_all(*app, kToolsEvent, tools_status_json(status));
                                         });
    fake.app->states().manage(tools);
    fake.app->events().page_listen("island", std::string(kToolsEvent));
    register_tools_commands(table);
  }

  CommandResult call(const std::string& name, nlohmann::ordered_json args = nlohmann::ordered_json::object()) {
    return call_sync(fake.app, table, name, std::move(args));
  }

  // Payloads of "tools" delivered to the island so far.
  std::vector<std::string> tools_events() {
    fake.shell->run_pending();
    std::vector<std::string> out;
    for (const Delivery& d : fake.shell->deliveries) {
      if (d.label == "island" && d.event == kToolsEvent) out.push_back(d.payload);
    }
    return out;
  }
};

} // namespace pivra::test
