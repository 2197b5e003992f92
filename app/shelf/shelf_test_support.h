#pragma once
// The island as the shelf's tests see it: a fake application with its state
// in a temporary data folder, the shelf's commands and set-up step, a fake
// clipboard, and a monotonic clock the test moves.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clipboard/fake_clipboard.h"
#include "app/main/app_state.h"
#include "app/shelf/shelf_commands.h"
#include "app/shelf/shelf_drop.h"
#include "app/shell/dispatch.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {

struct ShelfIsland {
  TempFolder folder;
  FakeApp fake;
  CommandTable table;
  std::shared_ptr<AppState> state = load_startup_records(folder.path());
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::chrono::steady_clock::time_point now{std::chrono::hours(100)};

  ShelfIsland() {
    state->shelf_drag = std::make_shared<ShelfDragState>([this] { return now; });
    state->clipboard = clipboard;
    manage_app_state(fake.app->states(), state);
    fake.app->events().page_listen("island", "shelf-drag");
    fake.app->events().page_listen("island", "shelf");
    register_shelf_commands(table);
    EXPECT_TRUE(start_shelf(fake.app, *state).ok());
  }

  std::shared_ptr<FileDropTarget> drop_target() { return fake.shell->drop_targets["island"]; }

  // Payloads of the events named `event` delivered to the island so far.
  std::vector<std::string> delivered(std::string_view event) {
    fake.shell->run_pending();
    std::vector<std::string> out;
    for (const Delivery& d : fake.shell->deliveries) {
      if (d.label == "island" && d.event == event) out.push_back(d.payload);
    }
    return out;
  }

  std::vector<std::string> shelf_paths() const {
    std::vector<std::string> out;
    for (const ShelfEntry& e : state->shelf->entries()) out.push_back(e.path);
    return out;
  }

  // Calls a command as the island page would and waits for its reply.
  CommandResult call(const std::string& name, nlohmann::ordered_json args = nlohmann::ordered_json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "island",
                               [&](CommandResult r) { reply = std::move(r); }));
    if (!fake.shell->run_until([&] { return reply.has_value(); }, kLimit)) return command_failed("test: no reply");
    return std::move(*reply);
  }

  // Runs the windowing thread's queue until `done` holds (work off that
  // thread, such as adding dropped files, ends in its own time).
  bool run_until(const std::function<bool()>& done) { return fake.shell->run_until(done, kLimit); }

  static constexpr std::chrono::seconds kLimit{30};
};

} // namespace pivra::test
