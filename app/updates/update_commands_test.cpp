// The settings page's update commands through the command table, and the
// set-up records' update state.

#include "app/updates/update_commands.h"

#include <gtest/gtest.h>

#include "app/main/app_state.h"
#include "app/shell/shell_test_support.h"
#include "app/updates/update_check.h"
#include "app/updates/update_test_support.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

TEST(UpdateCommands, CheckRepliesTheOutcomeAndStartUpdateRepliesNull) {
  test::TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/v1/pivra/latest",
               {200, R"({"tag_name":"v0.6.0","assets":[{"name":"Pivra-Setup-0.6.0.exe","browser_download_url":")" +
                         server.url("/installer") + R"(","size":4}]})"});
  server.route("/installer", {200, "MZ!!"});
  test::UpdateFixture fixture(server.url(), server.ca_file());
  std::shared_ptr<AppState> records = load_startup_records(fixture.data.path());
  records->updates = fixture.state;
  test::FakeApp fake;
  manage_app_state(fake.app->states(), records);
  CommandTable table;
  register_update_commands(table);

  // Nothing known yet: start_update does nothing and says nothing.
  EXPECT_EQ(test::call_sync(fake.app, table, "start_update").value().json, "null");
  EXPECT_FALSE(fixture.state->downloading);

  CommandResult checked = test::call_async(fake, table, "check_for_updates", nlohmann::ordered_json::object(), "settings");
  ASSERT_TRUE(checked) << checked.error().sentence;
  EXPECT_EQ(checked->json,
            R"({"current":"0.5.2","latest":"0.6.0","available":true,"can_install":true,"message":"Pivra 0.6.0 is available."})");

  EXPECT_EQ(test::call_sync(fake.app, table, "start_update").value().json, "null");
  ASSERT_TRUE(fixture.launches.wait_for(1));
  EXPECT_EQ(read_test_file(fixture.updates() / "Pivra-Setup-0.6.0.exe"), "MZ!!");
  EXPECT_EQ(test::call_sync(fake.app, table, "get_update_address").value().json, "\"" + server.url() + "\"");
}

// Without an update address nothing is asked (no client is even made) and
// the page hears why.
TEST(UpdateCommands, NoAddressNoCheck) {
  TempFolder data;
  std::size_t clients = 0;
  std::shared_ptr<AppState> records = load_startup_records(data.path());
  records->updates = make_update_state(data.path(), "", std::make_shared<ActivityStore>(), [](const auto&) {},
                                       [&clients]() -> Result<std::unique_ptr<HttpClient>> {
                                         ++clients;
                                         return Error{"no network in this test"};
                                       });
  test::FakeApp fake;
  manage_app_state(fake.app->states(), records);
  CommandTable table;
  register_update_commands(table);

  EXPECT_EQ(test::call_sync(fake.app, table, "get_update_address").value().json, "null");
  CommandResult checked = test::call_async(fake, table, "check_for_updates", nlohmann::ordered_json::object(), "settings");
  ASSERT_TRUE(checked) << checked.error().sentence;
  EXPECT_EQ(checked->json, R"({"current":"0.5.2","latest":null,"available":false,"can_install":false,"message":")" +
                               std::string(kNoUpdateAddress) + R"("})");
  EXPECT_EQ(clients, 0u);
}

TEST(UpdateCommands, StartupRecordsShareOneUpdateState) {
  TempFolder folder;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  ASSERT_TRUE(records->updates);
  EXPECT_EQ(records->updates->updates_folder, folder / "updates");
  EXPECT_EQ(records->updates->store, records->activities);
  EXPECT_FALSE(std::filesystem::exists(folder / "updates")) << "created by the first download, not at start";

  // Before set-up has stored the application the launch does nothing; after
  // it, the installer is shown in its folder.
  write_test_file(folder / "updates" / "Pivra-Setup-0.6.0.exe", "MZ");
  test::FakeApp fake;
  records->updates->launch(folder / "updates" / "Pivra-Setup-0.6.0.exe");
  EXPECT_TRUE(fake.opener->revealed.empty());
  ASSERT_TRUE(records->installer_app->set(fake.app));
  records->updates->launch(folder / "updates" / "Pivra-Setup-0.6.0.exe");
  EXPECT_EQ(fake.opener->revealed, std::vector<std::filesystem::path>{folder / "updates" / "Pivra-Setup-0.6.0.exe"});
  EXPECT_FALSE(fake.shell->exit_code) << "the application keeps running";
}

} // namespace
} // namespace pivra
