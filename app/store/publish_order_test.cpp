// Listeners must see announcements and lists in the order the changes were
// made, however many threads write at once.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/store/activity_store.h"
#include "app/store/store_test_support.h"

namespace pivra {
namespace {

using test::drain;
using test::ids_of;
using test::input;

// A writer that arrives while another thread is still delivering does not
// overtake it: its announcement and list leave after the earlier ones.
TEST(PublishOrder, LaterWriterNeverOvertakesASlowDelivery) {
  ActivityStore store;
  auto receiver = store.subscribe();

  std::mutex mutex;
  std::condition_variable cv;
  bool in_first_hook = false;
  bool release = false;
  std::vector<std::vector<std::string>> lists;
  store.set_change_hook([&](const std::vector<Activity>& list) {
    std::unique_lock lock(mutex);
    lists.push_back(ids_of(list));
    if (lists.size() == 1) {
      in_first_hook = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
  });

  std::thread first([&] { ASSERT_TRUE(store.upsert(input("a"), false).ok()); });
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return in_first_hook; });
  }
  // The first publication is stuck in its hook; this write returns at once
  // and its publication waits behind the first one.
  ASSERT_TRUE(store.upsert(input("b"), false).ok());
  auto so_far = drain(receiver);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  first.join();

  ASSERT_EQ(so_far.size(), 1u);
  EXPECT_EQ(std::get<ActivityUpdated>(so_far[0]).activity.id, "a");
  auto rest = drain(receiver);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(std::get<ActivityUpdated>(rest[0]).activity.id, "b");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists.back().size(), 2u);
}

// Several writers and readers at once. The clock ticks on every reading and
// the store reads it once per change under its lock, so updated_at numbers
// the changes in the store's order.
TEST(PublishOrder, ConcurrentWritersAndSubscribersAgreeOnOneOrder) {
  constexpr int kWriters = 4;
  constexpr int kOpsPerWriter = 1500;
  constexpr int kSubscribers = 3;

  auto ticks = std::make_shared<std::atomic<std::uint64_t>>(0);
  ActivityStore store([ticks] { return ticks->fetch_add(1) + 1; });

  std::atomic<bool> hook_busy{false};
  std::atomic<bool> hook_overlapped{false};
  std::uint64_t last_hook_max = 0;  // only touched inside the hook
  bool hook_went_back = false;
  std::vector<Activity> last_list;
  store.set_change_hook([&](const std::vector<Activity>& list) {
    if (hook_busy.exchange(true)) hook_overlapped = true;
    std::uint64_t newest = 0;
    for (const auto& a : list) newest = std::max(newest, a.updated_at);
    if (newest < last_hook_max) hook_went_back = true;
    last_hook_max = std::max(last_hook_max, newest);
    last_list = list;
    hook_busy = false;
  });

  struct Seen {
    bool out_of_order = false;
    std::uint64_t lags = 0;
    std::set<std::string> replayed;  // ids present after replaying every event
  };
  std::vector<Seen> seen(kSubscribers);
  std::vector<BroadcastReceiver<ServerEvent>> receivers;
  for (int s = 0; s < kSubscribers; ++s) receivers.push_back(store.subscribe());

  std::vector<std::thread> readers;
  for (int s = 0; s < kSubscribers; ++s) {
    readers.emplace_back([&, s] {
      std::uint64_t last = 0;
      while (true) {
        auto got = receivers[s].recv();
        if (auto lag = std::get_if<Lagged>(&got)) {
          seen[s].lags += lag->missed;
          continue;
        }
        auto event = std::get_if<ServerEvent>(&got);
        if (!event) return;
        if (std::holds_alternative<ActionInvoked>(*event)) return;  // the end marker
        if (auto updated = std::get_if<ActivityUpdated>(event)) {
          if (updated->activity.updated_at <= last) seen[s].out_of_order = true;
          last = updated->activity.updated_at;
          seen[s].replayed.insert(updated->activity.id);
        } else if (auto removed = std::get_if<ActivityRemoved>(event)) {
          seen[s].replayed.erase(removed->id);
        }
      }
    });
  }

  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kOpsPerWriter; ++i) {
        // 4 writers x 10 ids: more than the store holds, so evictions happen.
        const std::string id = "w" + std::to_string(w) + "-" + std::to_string(i % 10);
        switch (i % 5) {
          case 3: {
            ActivityPatch patch;
            patch.title = "patched";
            (void)store.patch(id, patch, false);
            break;
          }
          case 4:
            store.remove(id, RemovalReason::deleted);
            break;
          default:
            ASSERT_TRUE(store.upsert(input(id), false).ok());
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  store.announce(ActionInvoked{"end", "end", "test", std::nullopt});
  for (auto& t : readers) t.join();

  const auto final_list = store.list();
  std::set<std::string> final_ids;
  for (const auto& a : final_list) final_ids.insert(a.id);
  EXPECT_LE(final_list.size(), kStoreCapacity);
  for (int s = 0; s < kSubscribers; ++s) {
    EXPECT_FALSE(seen[s].out_of_order) << "subscriber " << s;
    // A subscriber that missed nothing rebuilds exactly the store's contents.
    if (seen[s].lags == 0) {
      EXPECT_EQ(seen[s].replayed, final_ids) << "subscriber " << s;
    }
  }
  EXPECT_FALSE(hook_overlapped);
  EXPECT_FALSE(hook_went_back);
  EXPECT_EQ(last_list, final_list);
}

} // namespace
} // namespace pivra
