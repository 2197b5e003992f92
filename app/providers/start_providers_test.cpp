/*
 * Checks the provider launch with real detached threads and with a starter that only pretends. The
 * rows' body, record_body, writes what its thread sees into one global record and signals; the
 * test thread waits for that signal and compares. Because the record is shared, a test that runs
 * the body clears it first and reads it under its mutex.
 */
#include "app/providers/start_providers.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/app_state.h"
#include "app/providers/provider_setup.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_test_support.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

// What the test bodies saw: the thread's name as the system keeps it and the
// context's store.
struct Started {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> names;
  // These addresses are kept for comparison alone; nothing is reached through them.
  std::vector<ActivityStore*> stores;
  std::vector<SharedSystemStatus*> statuses;
  std::vector<App*> apps;

  void clear() {
    std::lock_guard lock(mutex);
    names.clear();
    stores.clear();
    statuses.clear();
    apps.clear();
  }
};
// Global because ProviderBody is a plain function pointer, so record_body has no captures through
// which to receive it.
Started started;

// Goes through the thread's own task folder because /proc/self/comm would give the main thread's
// name instead.
std::string own_thread_name() {
  std::ifstream comm("/proc/self/task/" + std::to_string(::gettid()) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

void record_body(ProviderContext context) {
  std::lock_guard lock(started.mutex);
  started.names.push_back(own_thread_name());
  started.stores.push_back(context.activities.get());
  started.statuses.push_back(context.system_status.get());
  // Locks the weak reference just long enough to note the address; null is stored when there is no
  // application.
  started.apps.push_back(context.app.lock().get());
  started.changed.notify_all();
}

ProviderContext test_context() {
  return ProviderContext{{}, SettingsStore("unused.json", Settings{}), std::make_shared<ActivityStore>(),
                         std::make_shared<SharedSystemStatus>()};
}

TEST(StartProviders, EachRowRunsOnItsOwnNamedThreadWithItsOwnCopyOfTheContext) {
  const ProviderRow rows[] = {
      {"pivra-media", "failed to start media provider", record_body},
      {"pivra-microphone", "failed to start microphone provider", record_body},
      {"pivra-downloads", "failed to start downloads provider", record_body},
  };
  started.clear();
  ProviderContext context = test_context();
  std::vector<std::string> order;
  // Notes on the calling thread the order in which starts are asked for, then starts a real
  // thread.
  ThreadStarter start = [&](std::string_view name, std::function<void()> body) {
    order.emplace_back(name);
    return start_detached_thread(name, std::move(body));
  };
  ASSERT_TRUE(start_providers(context, rows, start).ok());
  EXPECT_EQ(order, (std::vector<std::string>{"pivra-media", "pivra-microphone", "pivra-downloads"}));

  std::unique_lock lock(started.mutex);
  // The predicate counts entries, so threads that finished before the wait began are not missed.
  ASSERT_TRUE(started.changed.wait_for(lock, std::chrono::seconds(60), [] { return started.names.size() == 3; }));
  // The threads may record in any order, so the names are sorted before comparing; the start order
  // was checked above.
  std::sort(started.names.begin(), started.names.end());
  // The system keeps 15 bytes of a name.
  EXPECT_EQ(started.names, (std::vector<std::string>{"pivra-downloads", "pivra-media", "pivra-microphon"}));
  // Each thread has its own context, but the copies share one store, hence the same address.
  for (ActivityStore* store : started.stores) EXPECT_EQ(store, context.activities.get());
}

TEST(StartProviders, TheSetUpStepGivesEveryProviderTheApplicationsRecords) {
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  const ProviderRow rows[] = {{"pivra-test", "failed to start test provider", record_body}};
  // Replaces the rows so that just the test body runs instead of the application's providers.
  records->providers = rows;
  started.clear();
  ASSERT_TRUE(start_provider_threads(fake.app, *records, *records).ok());

  std::unique_lock lock(started.mutex);
  ASSERT_TRUE(started.changed.wait_for(lock, std::chrono::seconds(60), [] { return started.names.size() == 1; }));
  EXPECT_EQ(started.stores[0], records->activities.get());
  EXPECT_EQ(started.statuses[0], records->system_status.get());
  EXPECT_EQ(started.apps[0], fake.app.get());
}

TEST(StartProviders, AThreadThatCannotStartStopsTheRestWithItsProvidersText) {
  std::vector<std::string> asked;
  // Starts nothing: it notes the name and answers, so record_body does not run in this test.
  ThreadStarter refuse_weather = [&](std::string_view name, std::function<void()>) -> Status {
    asked.emplace_back(name);
    if (name == "pivra-weather") return Error{"Resource temporarily unavailable"};
    return {};
  };
  const ProviderRow rows[] = {
      {"pivra-keyboard", "failed to start keyboard provider", record_body},
      {"pivra-weather", "failed to start weather provider", record_body},
      {"pivra-bluetooth", "failed to start bluetooth provider", record_body},
  };
  Status result = start_providers(test_context(), rows, refuse_weather);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "failed to start weather provider: Resource temporarily unavailable");
  // The row after the refused one must not have been asked for.
  EXPECT_EQ(asked, (std::vector<std::string>{"pivra-keyboard", "pivra-weather"}));
}

} // namespace
} // namespace pivra
