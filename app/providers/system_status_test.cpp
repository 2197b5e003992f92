/*
 * Checks the JSON form of an empty status record, the rule that a write is emitted only when its
 * callback reports a change, and the command that replies the shared record. Emission is observed
 * through a fake application: two windows listen for the event, and the deliveries are read after
 * the shell has run its pending work.
 */
#include "app/providers/system_status.h"

#include <gtest/gtest.h>

#include "app/main/app_state.h"
#include "app/providers/provider_commands.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using test::Delivery;

TEST(SystemStatus, BothMembersAreNullUntilAProviderWritesOne) {
  EXPECT_EQ(write_system_status(SystemStatus{}), R"({"battery":null,"weather":null})");
}

TEST(SystemStatus, AProviderWriteEmitsTheWholeRecordOnlyWhenItChangedSomething) {
  test::FakeApp fake;
  for (const char* window : {"island", "settings"}) fake.app->events().page_listen(window, "system-status");
  SharedSystemStatus shared;
  std::weak_ptr<App> app = fake.app;

  update_system_status(shared, app, [](SystemStatus&) { return false; });
  fake.shell->run_pending();
  EXPECT_TRUE(fake.shell->deliveries.empty());

  // The callback leaves the record as it was and still returns true: the returned value decides
  // whether the record is emitted, not a comparison of its contents.
  update_system_status(shared, app, [](SystemStatus&) { return true; });
  fake.shell->run_pending();
  const std::string record = R"({"battery":null,"weather":null})";
  EXPECT_EQ(fake.shell->deliveries, (std::vector<Delivery>{{"island", "system-status", record},
                                                           {"settings", "system-status", record}}));

  // Without an application the record still changes; nothing is emitted.
  std::weak_ptr<App> gone;
  bool changed = false;
  // The assignment sets the flag and is the returned value at once, so the flag proves that the
  // callback ran although the weak pointer is empty.
  update_system_status(shared, gone, [&](SystemStatus&) { return changed = true; });
  EXPECT_TRUE(changed);
}

TEST(SystemStatus, GetSystemStatusRepliesTheSharedRecord) {
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  manage_app_state(fake.app->states(), records);
  CommandTable table;
  register_provider_commands(table);
  CommandResult reply = test::call_sync(fake.app, table, "get_system_status");
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;
  EXPECT_EQ(reply->json, R"({"battery":null,"weather":null})");
}

} // namespace
} // namespace pivra
