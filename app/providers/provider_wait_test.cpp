#include "app/providers/provider_wait.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/emit.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

constexpr auto kHang = 60s;  // only catches a wait that never ends

struct WaitFixture {
  test::FakeApp fake;
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  ProviderContext context{fake.app, SettingsStore("unused.json", Settings{}), store,
                          std::make_shared<SharedSystemStatus>()};
  ProviderWait waits{context};
  BroadcastReceiver<ServerEvent> presses = store->subscribe();

  // Waits without a deadline on another thread while `trigger` runs here.
  unsigned wake_with(const std::function<void()>& trigger) {
    std::packaged_task<unsigned()> task([&] { return waits.wait(&presses, std::nullopt); });
    std::future<unsigned> woke = task.get_future();
    std::thread waiter(std::move(task));
    trigger();
    bool ended = woke.wait_for(kHang) == std::future_status::ready;
    if (!ended) waits.wake()->notify(kWokenBySource);  // let the thread end
    waiter.join();
    EXPECT_TRUE(ended);
    return woke.get();
  }
};

TEST(ProviderWait, EachSourceOfChangeEndsAWaitWithoutADeadline) {
  WaitFixture f;
  EXPECT_EQ(f.wake_with([&] { f.waits.wake()->notify(kWokenBySource); }), kWokenBySource);
  EXPECT_EQ(f.wake_with([&] { emit_settings_changed(*f.fake.app, Settings{}); }), kWokenBySettings);
  EXPECT_EQ(f.wake_with([&] { f.store->announce(ActionInvoked{"pivra.media", "next", "pivra.media", std::nullopt}); }),
            kWokenByBroadcast);
  // The press is still there to be read: the wait only reports it. Until it
  // is read, the next wait ends at once.
  EXPECT_EQ(f.waits.wait(&f.presses, std::nullopt), kWokenByBroadcast);
  ASSERT_TRUE(std::holds_alternative<ServerEvent>(f.presses.try_recv()));
}

TEST(ProviderWait, AWakeUpGivenDuringAPassEndsTheNextWaitAtOnce) {
  WaitFixture f;
  f.waits.wake()->notify(kWokenBySource);
  emit_settings_changed(*f.fake.app, Settings{});
  EXPECT_EQ(f.waits.wait(&f.presses, std::nullopt), kWokenBySource | kWokenBySettings);
  // Taken: a deadline ends the next one, with no reason.
  EXPECT_EQ(f.waits.wait(&f.presses, std::chrono::steady_clock::now() + 10ms), 0u);
  EXPECT_EQ(f.waits.wait(nullptr, std::chrono::steady_clock::now() - 1s), 0u);
}

} // namespace
} // namespace pivra
