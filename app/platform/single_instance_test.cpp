/*
 * Checks the lock, the hand-over of a later start and the choice of folder with real files,
 * sockets and threads in temporary folders. Two SingleInstance objects in one process play the two
 * programs: the first acquires and listens, the second is refused and then notifies. The folder
 * tests pass in their own variable lookup, so the environment of the machine running them does not
 * matter.
 */
#include "app/platform/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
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

  // The callback runs on the listener's thread, so the list it fills is shared with the test and
  // guarded by this mutex.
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
  // The predicate is tested before sleeping, so a start that arrived before this line is not
  // missed. The lock stays held for the reads below.
  ASSERT_TRUE(arrived.wait_for(lock, 30s, [&] { return !starts.empty(); }));
  EXPECT_EQ(starts[0].args, (std::vector<std::string>{"--flag", "ü ber"}));
  EXPECT_EQ(starts[0].cwd, "/some where");
}

TEST(SingleInstance, LockIsFreeAgainOnceTheHolderEndsAndAStaleSocketIsReplaced) {
  TempFolder folder;
  // A socket cannot be bound to a name that already exists, so listen succeeds below only if this
  // file is cleared away first.
  write_test_file(folder / "app.test.sock", "left over by a crash");
  {
    SingleInstance first(folder.path(), "app.test");
    ASSERT_EQ(*first.acquire(), true);
    ASSERT_TRUE(first.listen([](SecondStart) {}).ok());
  }
  // The inner scope has run the holder's destructor, which must both remove the socket and give up
  // the lock for the next object to acquire it.
  EXPECT_FALSE(std::filesystem::exists(folder / "app.test.sock"));
  SingleInstance again(folder.path(), "app.test");
  EXPECT_EQ(*again.acquire(), true);
}

TEST(SingleInstance, NotifyingWithoutAListenerFailsAfterItsPatience) {
  TempFolder folder;
  SingleInstance lone(folder.path(), "app.test");
  // Nobody listens in this folder, so the short patience runs out and comes back as an error
  // rather than a hang.
  Status sent = lone.notify_running({}, 100ms);
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().message.find("could not reach the running instance"), std::string::npos);
}

TEST(SingleInstance, RuntimeFolderFallsBackToTheCacheFolder) {
  auto env = [](std::map<std::string, std::string> values) {
    // The map is captured by value because the outer lambda's parameter is gone by the time the
    // lookup is called.
    return [values](const char* name) -> std::optional<std::string> {
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  };
  EXPECT_EQ(user_runtime_dir(env({{"XDG_RUNTIME_DIR", "/run/user/1"}, {"HOME", "/h"}})), "/run/user/1");
  // An empty variable counts as unset. XDG_CACHE_HOME is used as it stands, while HOME gets .cache
  // appended.
  EXPECT_EQ(user_runtime_dir(env({{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "/c"}})), "/c");
  EXPECT_EQ(user_runtime_dir(env({{"HOME", "/h"}})), "/h/.cache");
  EXPECT_EQ(user_runtime_dir(env({})), std::nullopt);
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  // lstat reports on a link itself instead of its target. The mask below drops the file type bits,
  // so a folder's 040700 compares as 0700.
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// No runtime folder and a new home without ~/.cache: the folder is made, the
// user's alone; a folder that is not the user's, or a link in the shared
// temporary folder, is never used.
TEST(SingleInstance, TheLockFolderIsMadeAndOnlyEverTheUsersOwn) {
  TempFolder home;
  TempFolder temporary;
  auto env = [](std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  };
  const std::filesystem::path own = temporary / ("pivra-" + std::to_string(::geteuid()));

  Result<std::filesystem::path> made = instance_folder(env({{"HOME", home.path().string()}}), temporary.path());
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(*made, home / ".cache");
  EXPECT_EQ(mode_of(home / ".cache"), 0700u);
  SingleInstance first(*made, "app.test");
  EXPECT_EQ(*first.acquire(), true);
  SingleInstance second(*made, "app.test");
  EXPECT_EQ(*second.acquire(), false) << "the second start finds the first";

  // Without any home: a folder of its own in the temporary folder, narrowed
  // when it was left open.
  ASSERT_TRUE(std::filesystem::create_directory(own));
  ::chmod(own.c_str(), 0755);
  made = instance_folder(env({}), temporary.path());
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(*made, own);
  EXPECT_EQ(mode_of(own), 0700u);

  // Someone else's link at that name is refused.
  std::filesystem::remove(own);
  // The link leads to a folder this user does own, so a check that followed it could be satisfied;
  // the refusal has to come from looking at the link itself.
  std::filesystem::create_symlink(home.path(), own);
  EXPECT_FALSE(instance_folder(env({}), temporary.path()));

  // Another user's cache folder (only root can make one to try).
  if (::geteuid() == 0) {
    // The link from the step above would make the fallback fail too, so it goes first and the
    // folder is made anew.
    std::filesystem::remove(own);
    TempFolder others;
    ASSERT_EQ(::chown(others.path().c_str(), 65534, 65534), 0);
    made = instance_folder(env({{"XDG_CACHE_HOME", others.path().string()}}), temporary.path());
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(*made, own);
  }
}

TEST(SingleInstance, MessagesKeepArgumentsAndTolerateDamage) {
  // An empty argument and embedded quotes are the cases that careless joining or escaping would
  // lose.
  SecondStart start{{"a", "", "--x=\"y\""}, "/w"};
  auto read = read_second_start_message(second_start_message(start));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->args, start.args);
  EXPECT_EQ(read->cwd, start.cwd);
  EXPECT_EQ(read_second_start_message("garbage"), std::nullopt);
  // The number is skipped and the string kept, and the absent cwd does not reject the message.
  EXPECT_TRUE(read_second_start_message(R"({"args":[1,"b"]})")->args == std::vector<std::string>{"b"});
}

} // namespace
} // namespace pivra
