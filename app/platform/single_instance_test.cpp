#include "app/platform/single_instance.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, SecondHolderIsRefusedAndHandsOverItsStart) {
  TempFolder folder;
  SingleInstance first(folder.path(), "app.test");
  ASSERT_EQ(*first.acquire(), true);

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<SecondStart> starts;
  ASSERT_TRUE(first.listen([&](SecondStart start) {
    std::lock_guard lock(mutex);
    starts.push_back(std::move(start));
    arrived.notify_all();
  }).ok());

  SingleInstance second(folder.path(), "app.test");
  ASSERT_EQ(*second.acquire(), false);
  ASSERT_TRUE(second.notify_running({{"--flag", "ü ber"}, "/some where"}, 30s).ok());

  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, 30s, [&] { return !starts.empty(); }));
  EXPECT_EQ(starts[0].args, (std::vector<std::string>{"--flag", "ü ber"}));
  EXPECT_EQ(starts[0].cwd, "/some where");
}

TEST(SingleInstance, LockIsFreeAgainOnceTheHolderEndsAndAStaleSocketIsReplaced) {
  TempFolder folder;
  write_test_file(folder / "app.test.sock", "left over by a crash");
  {
    SingleInstance first(folder.path(), "app.test");
    ASSERT_EQ(*first.acquire(), true);
    ASSERT_TRUE(first.listen([](SecondStart) {}).ok());
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "app.test.sock"));
  SingleInstance again(folder.path(), "app.test");
  EXPECT_EQ(*again.acquire(), true);
}

TEST(SingleInstance, NotifyingWithoutAListenerFailsAfterItsPatience) {
  TempFolder folder;
  SingleInstance lone(folder.path(), "app.test");
  Status sent = lone.notify_running({}, 100ms);
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().message.find("could not reach the running instance"), std::string::npos);
}

TEST(SingleInstance, RuntimeFolderFallsBackToTheCacheFolder) {
  auto env = [](std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  };
  EXPECT_EQ(user_runtime_dir(env({{"XDG_RUNTIME_DIR", "/run/user/1"}, {"HOME", "/h"}})), "/run/user/1");
  EXPECT_EQ(user_runtime_dir(env({{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "/c"}})), "/c");
  EXPECT_EQ(user_runtime_dir(env({{"HOME", "/h"}})), "/h/.cache");
  EXPECT_EQ(user_runtime_dir(env({})), std::nullopt);
}

TEST(SingleInstance, MessagesKeepArgumentsAndTolerateDamage) {
  SecondStart start{{"a", "", "--x=\"y\""}, "/w"};
  auto read = read_second_start_message(second_start_message(start));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->args, start.args);
  EXPECT_EQ(read->cwd, start.cwd);
  EXPECT_EQ(read_second_start_message("garbage"), std::nullopt);
  EXPECT_TRUE(read_second_start_message(R"({"args":[1,"b"]})")->args == std::vector<std::string>{"b"});
}

} // namespace
} // namespace pivra
