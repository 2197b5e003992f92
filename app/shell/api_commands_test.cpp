/*
 * Checks the two API commands with the local API off and running. The fixture's records hold a
 * slot for the API handle: while it is empty the commands see no running API, and start() fills it
 * with a real one. Token tests then compare the reply, the token in force and the one in api.json.
 */
#include "app/shell/api_commands.h"

#include <gtest/gtest.h>

#include "app/api/api_info.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_records.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// The records load from the temporary folder, so api.json is looked for there as well, and start()
// has to write it to the same place.
struct ApiCommands {
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));

  ApiCommands() {
    fake.app->states().manage(records);
    register_api_commands(table);
  }

  // The API as set-up starts it, on a port the system picks.
  void start() {
    ApiStartOptions options;
    options.port = 0;
    options.threads = 1;
    Result<StartedApi> started = start_api(records->activities, nullptr, folder / "api.json", options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    // Both commands look at this slot, so filling it is what makes the API count as running.
    records->api->handle = std::move(started->handle);
  }
  // regenerate_token is registered as queued, so calls go through the asynchronous helper.
  CommandResult call(const std::string& name) { return test::call_async(fake, table, name, Json::object(), "settings"); }
};

TEST(ApiCommands, DetailsWhileTheApiIsOff) {
  ApiCommands c;
  CommandResult reply = c.call("get_api_details");
  ASSERT_TRUE(reply.ok());
  // With settings from an empty folder, "enabled" is true while "running" is false: one is the
  // setting, the other whether a handle exists.
  Json expected = {{"enabled", true}, {"running", false}, {"port", nullptr}, {"token", nullptr},
                   {"info_file", (c.folder / "api.json").string()}};
  EXPECT_EQ(reply.value().json, expected.dump());
}

TEST(ApiCommands, DetailsWhileItRunsGiveItsPortAndToken) {
  ApiCommands c;
  c.start();
  Json details = Json::parse(c.call("get_api_details").value().json);
  std::optional<ApiInfo> info = parse_api_info(read_test_file(c.folder / "api.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(details["running"], true);
  EXPECT_EQ(details["port"], info->port);
  EXPECT_EQ(details["token"], info->token);
}

TEST(ApiCommands, RegenerateTokenNeedsARunningApi) {
  ApiCommands c;
  CommandResult reply = c.call("regenerate_token");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().sentence, "the local API is not running");
}

TEST(ApiCommands, RegenerateTokenWritesTheFileAndPutsTheTokenInForce) {
  ApiCommands c;
  c.start();
  std::string old_token = current_api_token(*c.records->api->handle->state);
  CommandResult reply = c.call("regenerate_token");
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;
  std::string token = Json::parse(reply.value().json).get<std::string>();
  EXPECT_NE(token, old_token);
  EXPECT_EQ(token.size(), 64u);
  // The reply alone proves little; the running API and the file must both hold the same new token,
  // or clients reading the file would be turned away.
  EXPECT_EQ(current_api_token(*c.records->api->handle->state), token);
  EXPECT_EQ(parse_api_info(read_test_file(c.folder / "api.json"))->token, token);
}

TEST(ApiCommands, AFailedWriteKeepsTheOldTokenAndSaysWhy) {
  ApiCommands c;
  c.start();
  std::string old_token = current_api_token(*c.records->api->handle->state);
  std::filesystem::remove(c.folder / "api.json");
  // A folder that is not empty now stands where the file belongs, so it can be neither opened for
  // writing nor replaced by a rename.
  std::filesystem::create_directories(c.folder / "api.json" / "in the way");
  CommandResult reply = c.call("regenerate_token");
  ASSERT_FALSE(reply.ok());
  EXPECT_FALSE(reply.error().sentence.empty());
  // The failed write must leave the running API on its old token.
  EXPECT_EQ(current_api_token(*c.records->api->handle->state), old_token);
}

} // namespace
} // namespace pivra
