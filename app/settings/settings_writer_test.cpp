/*
 * Runs a real writer against a settings file in a temporary folder, then checks both what the
 * callbacks heard and what the file holds. The first test blocks the writer's thread inside a
 * callback, so that the next saves pile up whatever the timing. The second relies on the
 * destructor alone to get its record written.
 */
#include "app/settings/settings_writer.h"

#include <future>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/load_settings.h"
#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

// One callback's result flattened to plain values; both the error text and the glow have a
// stand-by value (empty and 0) for the case that does not apply.
struct Heard {
  int caller;
  bool ok;
  std::string error;
  unsigned glow;   // of the stored record
  unsigned before; // glow before the write
  bool first;
};

Settings with_glow(unsigned glow) {
  Settings s;
  s.appearance.glow = glow;
  return s;
}

TEST(SettingsWriter, SavesHandedInWhileItWritesAreWrittenOnceAsTheNewest) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  SettingsStore store(path, load_settings(path));
  std::mutex lock;
  std::vector<Heard> heard;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> first_written;
  // One promise per caller, set after its entry is in `heard`, so a wait on it also proves that
  // the entry exists.
  std::vector<std::promise<void>> all(5);
  {
    SettingsWriter writer(store);
    auto record = [&](int caller, std::function<void()> then = {}) {
      return [&, caller, then](const SettingsSaved& saved) {
        {
          std::lock_guard guard(lock);
          heard.push_back({caller, saved.stored.ok(), saved.stored ? "" : saved.stored.error().message,
                           saved.stored ? saved.stored->appearance.glow : 0, saved.before.appearance.glow,
                           saved.first});
        }
        if (then) then();
        all[caller].set_value();
      };
    };
    // The first caller's callback holds the writer until three more saves wait.
    writer.save(with_glow(10), record(0, [&] {
                  first_written.set_value();
                  released.wait();
                }));
    // By now record 10 is written and its callback is blocking the thread. Without this wait the
    // later saves could replace 10 before it was ever written.
    first_written.get_future().wait();
    writer.save(with_glow(20), record(1));
    writer.save(with_glow(30), record(2));
    writer.save(with_glow(40), record(3));
    release.set_value();
    for (int i = 0; i < 4; ++i) all[i].get_future().wait();
    EXPECT_EQ(load_settings(path).appearance.glow, 40u);

    // A file that cannot be written fails every caller of that write and leaves the file alone.
    RefusedFileWrites refused;
    writer.save(with_glow(50), record(4));
    // Keeps `refused` in scope until the write has been tried.
    all[4].get_future().wait();
  }
  // `heard` is read without the lock because the writer's destructor has joined its thread.
  ASSERT_EQ(heard.size(), 5u);
  const std::vector<std::tuple<int, bool, unsigned, unsigned, bool>> expected = {
      {0, true, 10, 0, true}, {1, true, 40, 10, true}, {2, true, 40, 10, false}, {3, true, 40, 10, false},
      {4, false, 0, 40, true}};
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const Heard& h = heard[i];
    EXPECT_EQ(std::make_tuple(h.caller, h.ok, h.glow, h.before, h.first), expected[i]) << i;
  }
  EXPECT_NE(heard[4].error.find("File too large"), std::string::npos) << heard[4].error;
  EXPECT_EQ(load_settings(path).appearance.glow, 40u);
  // The writer works on a copy of `store`, so 40 here shows that a write through the copy is
  // visible through this one.
  EXPECT_EQ(snapshot_settings(store).appearance.glow, 40u);
}

TEST(SettingsWriter, WritesWhatIsWaitingBeforeItEnds) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  SettingsStore store(path, load_settings(path));
  int called = 0;
  {
    SettingsWriter writer(store);
    // Adds 1 only for a successful write; the plain int is enough because the thread is joined
    // before it is read.
    writer.save(with_glow(70), [&](const SettingsSaved& saved) { called += saved.stored.ok(); });
  }
  EXPECT_EQ(called, 1);
  EXPECT_EQ(load_settings(path).appearance.glow, 70u);
}

} // namespace
} // namespace pivra
