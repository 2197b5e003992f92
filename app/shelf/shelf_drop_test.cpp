/*
 * Plays scripted drag sequences against the island's drop target, then checks the "shelf-drag"
 * payloads delivered and the paths on the shelf. Each step carries the answer the target should
 * give, and a queue step runs the shell's pending work, where a deferred leave is settled. Other
 * tests hand events straight to on_shelf_drop_event, with a clock the test moves, to cover the
 * shelf's own drag coming back. Files are added off the windowing thread, so expected additions
 * are waited for before the shelf is compared.
 */
#include "app/shelf/shelf_drop.h"

#include <gtest/gtest.h>

#include "app/settings/settings_writer.h"
#include "app/shelf/shelf_drag_state.h"
#include "app/shelf/shelf_test_support.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Targets = std::vector<std::string>;

const Targets kFiles{"text/uri-list", "x-special/gnome-copied-files"};
// Offers text/uri-list as well, so the marker alone is the reason for a refusal.
const Targets kOwn{"text/uri-list", "Pivra.ShelfDrag"};
const Targets kText{"UTF8_STRING", "text/plain"};

// One thing the platform does to the drop target, with what it should answer.
struct Step {
  // The kind decides which fields count: `offered` for motion and drop, `uri_list` for data,
  // `answer` for those three. A no_data step expects false whatever `answer` says.
  enum Kind { motion, leave, drop, data, no_data, queue } kind;
  Targets offered = {};
  std::string uri_list = {};
  bool answer = false;
};

Step motion(Targets t, bool accepted) { return {Step::motion, std::move(t), {}, accepted}; }
Step leave() { return {Step::leave}; }
Step drop(Targets t, bool asks) { return {Step::drop, std::move(t), {}, asks}; }
Step data(std::string list, bool taken) { return {Step::data, {}, std::move(list), taken}; }
Step no_data() { return {Step::no_data}; }
Step queue() { return {Step::queue}; }  // the windowing thread's queue runs

// One target serves the whole script, because its state between calls is what is tested. A failed
// ASSERT leaves only this function; the caller's own checks still run.
void run(test::ShelfIsland& island, const std::vector<Step>& steps, const std::string& name) {
  auto target = island.drop_target();
  ASSERT_TRUE(target) << name;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    switch (s.kind) {
      case Step::motion: EXPECT_EQ(target->drag_motion(s.offered), s.answer) << name << " step " << i; break;
      case Step::leave: target->drag_leave(); break;
      case Step::drop: EXPECT_EQ(target->drag_drop(s.offered), s.answer) << name << " step " << i; break;
      case Step::data: EXPECT_EQ(target->drop_data(s.uri_list), s.answer) << name << " step " << i; break;
      case Step::no_data: EXPECT_FALSE(target->drop_data(std::nullopt)) << name << " step " << i; break;
      // Where a script puts this step decides whether a leave settles before or after the next
      // platform call.
      case Step::queue: island.fake.shell->run_pending(); break;
    }
  }
}

TEST(ShelfDrop, TakesFileDragsAndAnnouncesThem) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> flags;  // "shelf-drag" payloads
    std::vector<std::string> added;  // what lands on the shelf, front first
  };
  const std::string two = "file:///f/a\r\nfile:///f/b\r\n";
  // The position of queue() separates the first two cases. With leave, drop, queue the drop
  // overtakes the pending leave, and the one "false" comes from the drop. With leave, queue, drop
  // the leave is settled first, so "false" is already out and the late drop is refused. Repeated
  // motions announce "true" once, but coming back after an unsettled leave announces it again.
  const Case cases[] = {
      {"two files dropped: the leave before the drop does not end it",
       {motion(kFiles, true), motion(kFiles, true), leave(), drop(kFiles, true), queue(), data(two, true), queue()},
       {"true", "false"},
       {"/f/a", "/f/b"}},
      {"leaving without a drop",
       {motion(kFiles, true), motion(kFiles, true), leave(), queue(), drop(kFiles, false)},
       {"true", "false"},
       {}},
      {"back in before the leave settled",
       {motion(kFiles, true), leave(), motion(kFiles, true), queue(), leave(), drop(kFiles, true), data(two, true), queue()},
       {"true", "true", "false"},
       {"/f/a", "/f/b"}},
      {"no URI list: refused, nothing said",
       {motion(kText, false), motion(kText, false), leave(), queue(), motion(kText, false), drop(kText, false)},
       {},
       {}},
      {"the shelf's own marker: refused",
       {motion(kOwn, false), leave(), drop(kOwn, false), queue()},
       {},
       {}},
      {"a drop whose URIs name no local file",
       {motion(kFiles, true), drop(kFiles, true), data("http://x/a\r\n# c\r\nfile://far/b\r\n", false), queue()},
       {"true", "false"},
       {}},
      {"a drop whose data never came",
       {motion(kFiles, true), drop(kFiles, true), no_data(), queue()},
       {"true", "false"},
       {}},
      {"data that nobody asked for", {data(two, false), queue()}, {}, {}},
  };
  for (const Case& c : cases) {
    test::ShelfIsland island;
    run(island, c.steps, c.name);
    EXPECT_EQ(island.delivered("shelf-drag"), c.flags) << c.name;
    // An empty shelf equals an empty list from the start, so there is something to wait for only
    // when files are expected.
    if (!c.added.empty()) {
      EXPECT_TRUE(island.run_until([&] { return island.shelf_paths() == c.added; })) << c.name;
    }
    EXPECT_EQ(island.shelf_paths(), c.added) << c.name;
  }
}

TEST(ShelfDrop, NeitherAnnouncesNorAddsWhileTheFeatureIsOffOrTheOwnDragRuns) {
  test::ShelfIsland off;
  Settings settings;
  settings.features.shelf = false;
  ASSERT_TRUE(write_settings(off.state->settings, settings));
  // The target still accepts the drag and takes the data with the feature off; the switch acts
  // later, when the reported events are handled.
  run(off, {motion(kFiles, true), leave(), drop(kFiles, true), data("file:///f/a\r\n", true), queue()}, "feature off");
  EXPECT_TRUE(off.delivered("shelf-drag").empty());
  EXPECT_TRUE(off.shelf_paths().empty());

  test::ShelfIsland dragging;
  // Without a matching end() the own drag counts as running, so even targets that lack the marker
  // are refused.
  dragging.state->shelf_drag->begin({"/f/a"});
  run(dragging, {motion(kFiles, false), leave(), queue(), drop(kFiles, false)}, "own drag running");
  // Goes past the target, which would have refused this drag, to check that the handler itself
  // stays silent on hover.
  on_shelf_drop_event(*dragging.fake.app, {ShelfDropEvent::Kind::hover, {}});
  EXPECT_TRUE(dragging.delivered("shelf-drag").empty());

  // A drop reported while the own drag still runs is an ordinary drop.
  on_shelf_drop_event(*dragging.fake.app, {ShelfDropEvent::Kind::drop, {"/f/a"}});
  EXPECT_TRUE(dragging.run_until([&] { return dragging.shelf_paths() == std::vector<std::string>{"/f/a"}; }));
  // The hover left no "true" behind, so the drop's "false" is the only payload.
  EXPECT_EQ(dragging.delivered("shelf-drag"), std::vector<std::string>{"false"});
}

TEST(ShelfDrop, TheOwnDragsFilesComingBackWithinTwoSecondsAreNotAddedAgain) {
  struct Case {
    std::chrono::milliseconds after_end;
    std::vector<std::filesystem::path> dropped;
    bool added;
  };
  const std::vector<std::string> dragged{"/home/u/Photos/Cat.png", "/home/u/b.txt"};
  // The drop counts as the own drag when it names the same files, in any order and letter case, up
  // to and including two seconds after the end. One file of the two, a repeated file (three paths
  // against two) or a different file makes it an ordinary drop.
  const Case cases[] = {
      {1s, {"/home/u/B.TXT", "/home/u/photos/cat.png"}, false},
      {2s, {"/home/u/b.txt", "/home/u/Photos/Cat.png"}, false},
      {3s, {"/home/u/B.TXT", "/home/u/photos/cat.png"}, true},
      {1s, {"/home/u/b.txt"}, true},
      {1s, {"/home/u/b.txt", "/home/u/b.txt", "/home/u/Photos/Cat.png"}, true},
      {1s, {"/home/u/c.txt", "/home/u/Photos/Cat.png"}, true},
      {-1s, {"/home/u/b.txt", "/home/u/Photos/Cat.png"}, false},  // the clock went back
  };
  for (const Case& c : cases) {
    test::ShelfIsland island;
    island.state->shelf_drag->begin(dragged);
    island.state->shelf_drag->end();
    // The clock moves only after end(), so after_end is the age of the finished drag when the drop
    // arrives.
    island.now += c.after_end;
    on_shelf_drop_event(*island.fake.app, {ShelfDropEvent::Kind::drop, c.dropped});
    // The flag is cleared even when the files are not added, or the pages would go on showing a
    // drag.
    EXPECT_EQ(island.delivered("shelf-drag"), std::vector<std::string>{"false"});
    std::vector<std::string> expected;
    if (c.added) {
      for (const auto& p : c.dropped) {
        // The shelf keeps a repeated path once, at its first place: b.txt, b.txt, Cat.png is
        // expected as b.txt, Cat.png.
        if (std::find(expected.begin(), expected.end(), p.string()) == expected.end()) expected.push_back(p.string());
      }
      EXPECT_TRUE(island.run_until([&] { return island.shelf_paths() == expected; })) << c.after_end.count();
    }
    EXPECT_EQ(island.shelf_paths(), expected) << c.after_end.count();
  }
}

TEST(ShelfDrop, TheIslandGetsItsTargetOnce) {
  test::ShelfIsland island;
  auto first = island.drop_target();
  ASSERT_TRUE(first);
  // The fixture already has its target, so this is a repeated registration. The same object must
  // stay, since it holds the state of a drag in progress.
  register_shelf_drop_targets(island.fake.app);
  EXPECT_EQ(island.drop_target(), first) << "a later request changes nothing";
}

} // namespace
} // namespace pivra
