/*
 * Drives DownloadsKeeper by hand over an in-memory folder, store and app, with no thread and no
 * waiting. A test changes the fake folder, calls scan and reads the cards back from the store;
 * nothing reaches the cards until such a call. Card ids come from a counter in the keeper, so they
 * follow from the order in which partial files are first seen. Counts of publications and listings
 * check that the keeper does no needless work.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "app/providers/downloads/downloads_provider.h"
#include "app/providers/downloads/fake_downloads_folder.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

// File times and ages here are in nanoseconds, while the card times compared below are in
// milliseconds.
constexpr FileTimeNs kSecond = 1'000'000'000;

// A keeper over an in-memory folder; counts the store's publications.
struct KeeperFixture {
  test::FakeApp fake;
  ActivityStore store;
  test::FakeDownloadsFolder folder;
  // Holds references to store and folder, so it must be declared after them.
  DownloadsKeeper keeper{store, folder, fake.app};
  int publications = 0;

  // The hook captures this, so a fixture must stay where it was built: a copy or a move would
  // leave it counting for the old object.
  KeeperFixture() { store.set_change_hook([this](const std::vector<Activity>&) { ++publications; }); }

  std::optional<Activity> card(const std::string& id) const { return store.get(id); }
  // Gives an empty string both for a missing card and for a card without a subtitle; where the
  // difference matters, tests ask card first.
  std::string subtitle(const std::string& id) const {
    std::optional<Activity> found = card(id);
    return found ? found->subtitle.value_or("") : "";
  }
  // Goes straight to the keeper, without the store's broadcast that carries presses in the real
  // loop.
  void press(const std::string& id, const std::string& action) {
    keeper.press(ActionInvoked{id, action, std::string(kDownloadsSource), std::nullopt});
  }
};

TEST(DownloadsKeeper, FollowsADownloadFromItsFirstBytesToOpen) {
  KeeperFixture k;
  k.folder.file("old.txt", 10);
  // 1258291 / 1048576 is just under 1.2, which the card shows rounded to one decimal.
  k.folder.file("report.pdf.crdownload", 1258291);
  k.keeper.scan();
  // The number is 1 although old.txt was there first: only partial downloads use up numbers.
  std::optional<Activity> card = k.card("pivra.download-1");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->source, "pivra.downloads");
  EXPECT_EQ(card->title, "report.pdf");
  EXPECT_EQ(card->subtitle, "Downloading · 1.2 MB");
  EXPECT_EQ(card->icon, "builtin:download");
  EXPECT_EQ(card->template_, ActivityTemplate::progress);
  EXPECT_EQ(card->state, ActivityState::active);
  EXPECT_TRUE(card->started_at);
  EXPECT_TRUE(card->actions.empty());
  // 21600000 ms are 6 hours, counted from the card's last update.
  EXPECT_EQ(card->expires_at, card->updated_at + 21600000);

  // A size that stays the same writes nothing.
  const int before = k.publications;
  k.keeper.scan();
  EXPECT_EQ(k.publications, before);
  k.folder.file("report.pdf.crdownload", 3 * 1048576);
  k.keeper.scan();
  EXPECT_EQ(k.subtitle("pivra.download-1"), "Downloading · 3.0 MB");
  EXPECT_TRUE(k.keeper.pending());

  k.folder.rename("report.pdf.crdownload", "report.pdf");
  // The finished file is larger than the last partial size seen, so the subtitle below proves that
  // the size is read again at the end.
  k.folder.file("report.pdf", 4 * 1048576);
  k.keeper.scan();
  EXPECT_FALSE(k.keeper.pending());
  card = k.card("pivra.download-1");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "report.pdf");
  EXPECT_EQ(card->subtitle, "Downloaded · 4.0 MB");
  EXPECT_EQ(card->template_, ActivityTemplate::status);
  EXPECT_EQ(card->state, ActivityState::success);
  EXPECT_EQ(card->started_at, std::nullopt);
  EXPECT_EQ(card->actions, (std::vector<Action>{make_action("open", "Open", true),
                                                make_action("reveal", "Show in folder", true)}));
  // 12000 ms: a finished card stays for 12 s, and its start time is gone.
  EXPECT_EQ(card->expires_at, card->updated_at + 12000);

  k.press("pivra.download-1", "open");
  EXPECT_EQ(k.fake.opener->opened, (std::vector<std::string>{"/home/user/Downloads/report.pdf"}));
  // The path is forgotten once used.
  k.press("pivra.download-1", "reveal");
  EXPECT_TRUE(k.fake.opener->revealed.empty());
}

// Growth changes nothing in the folder: between its changes the pending
// files are looked at one by one and the folder is never listed.
TEST(DownloadsKeeper, BetweenChangesOnlyThePendingFilesAreLookedAt) {
  KeeperFixture k;
  for (int i = 0; i < 3; ++i) k.folder.file("photo-" + std::to_string(i) + ".jpg", 1);
  k.folder.file("a.iso.part", 1);
  k.folder.file("b.zip.part", 2);
  k.keeper.scan();
  // The baseline for the counts below: however many files there are, this scan lists the folder
  // once.
  ASSERT_EQ(k.folder.listings, 1);

  k.folder.file("a.iso.part", 2048);
  const int before = k.publications;
  EXPECT_TRUE(k.keeper.refresh_pending());
  EXPECT_EQ(k.subtitle("pivra.download-1"), "Downloading · 2.0 KB");
  EXPECT_EQ(k.subtitle("pivra.download-2"), "Downloading · 2 B");
  EXPECT_EQ(k.publications, before + 1);  // the unchanged one is not written again

  // A pending file that is gone (or no longer a regular file) asks for a
  // listing, which finishes it.
  k.folder.put("b.zip.part", {EntryType::directory, 4096, 0});
  EXPECT_FALSE(k.keeper.refresh_pending());
  k.folder.remove("b.zip.part");
  EXPECT_FALSE(k.keeper.refresh_pending());
  EXPECT_EQ(k.folder.listings, 1);
  k.folder.file("b.zip", 3);
  // b.zip.part announced its final name, so finishing it takes a look at b.zip and no second
  // listing within the scan.
  k.keeper.scan();
  EXPECT_EQ(k.subtitle("pivra.download-2"), "Downloaded · 3 B");
  EXPECT_EQ(k.subtitle("pivra.download-1"), "Downloading · 2.0 KB");
  EXPECT_TRUE(k.keeper.refresh_pending());
  EXPECT_EQ(k.folder.listings, 2);
}

TEST(DownloadsKeeper, AnyOtherButtonRevealsAndFailuresAreLogged) {
  KeeperFixture k;
  for (const char* name : {"a.zip.part", "b.zip.part"}) k.folder.file(name, 1);
  k.keeper.scan();
  k.folder.rename("a.zip.part", "a.zip");
  k.folder.rename("b.zip.part", "b.zip");
  k.keeper.scan();
  // Only "open" is compared by name, so an unknown action falls through to reveal.
  k.press("pivra.download-1", "something-else");
  EXPECT_EQ(k.fake.opener->revealed, (std::vector<std::filesystem::path>{"/home/user/Downloads/a.zip"}));

  k.fake.opener->failure = "xdg-open is missing";
  // Captured around this one press, so the text must match the whole line, its newline included.
  testing::internal::CaptureStderr();
  k.press("pivra.download-2", "open");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] could not open download: xdg-open is missing\n");

  // A card that left the store takes its path with it at the next listing.
  KeeperFixture k2;
  k2.folder.file("c.bin.part", 1);
  k2.keeper.scan();
  k2.folder.rename("c.bin.part", "c.bin");
  k2.keeper.scan();
  k2.store.remove("pivra.download-1", RemovalReason::dismissed);
  // This scan finds no card for the stored path and drops it, so the late press below has nothing
  // to open.
  k2.keeper.scan();
  k2.press("pivra.download-1", "open");
  EXPECT_TRUE(k2.fake.opener->opened.empty());
}

TEST(DownloadsKeeper, ADownloadWithoutANameFinishesAsTheNewestRecentFile) {
  struct Case {
    std::vector<std::pair<std::string, FileTimeNs>> files;  // name, age
    std::optional<std::string> finished;
  };
  // The limit is 5000 ms and is inclusive: an age of 5 s still counts, 6 s does not, and a
  // negative age puts the file after the folder's clock. In the last row the newest file is itself
  // a partial download, so the older a.pdf is taken.
  const Case cases[] = {
      {{{"a.pdf", 2 * kSecond}}, "a.pdf"},
      {{{"a.pdf", 6 * kSecond}}, std::nullopt},
      {{{"a.pdf", 5 * kSecond}}, "a.pdf"},
      {{{"a.pdf", -kSecond}}, std::nullopt},                      // from the future
      {{{"a.pdf", 3 * kSecond}, {"b.pdf", kSecond}}, "b.pdf"},
      {{{"b.pdf", kSecond}, {"a.pdf", 3 * kSecond}}, "b.pdf"},
      {{{"a.pdf", kSecond}, {"b.pdf", kSecond}}, "b.pdf"},       // equal times: listed later
      {{{"other.crdownload", 0}, {"a.pdf", 4 * kSecond}}, "a.pdf"},
  };
  for (const Case& c : cases) {
    KeeperFixture k;
    // This name announces no final name, which gives the generic title and makes the keeper search
    // by time once the file is gone.
    k.folder.file("Unconfirmed 321.crdownload", 100);
    k.keeper.scan();
    ASSERT_EQ(k.card("pivra.download-1")->title, "Downloading…");
    k.folder.remove("Unconfirmed 321.crdownload");
    for (const auto& [name, age] : c.files) k.folder.file(name, 7, k.folder.clock - age);
    k.keeper.scan();
    std::optional<Activity> card = k.card("pivra.download-1");
    // A missing card compares as nullopt, so one check covers both a wrong choice and a download
    // that should have been dropped.
    EXPECT_EQ(card ? std::optional(card->title) : std::nullopt, c.finished);
  }
}

TEST(DownloadsKeeper, ANamedDownloadFinishesOnlyAsARegularFileOfThatName) {
  struct Case {
    std::optional<EntryType> left;  // what is under the final name afterwards
    bool finished;
  };
  // Of the five outcomes only a regular file finishes the download. A link does not count whatever
  // it points to, since facts describe the link itself.
  const Case cases[] = {{EntryType::regular, true},
                        {std::nullopt, false},
                        {EntryType::directory, false},
                        {EntryType::symlink, false},
                        {EntryType::other, false}};
  for (const Case& c : cases) {
    KeeperFixture k;
    k.folder.file("photo.jpg.crdownload", 10);
    k.keeper.scan();
    k.folder.remove("photo.jpg.crdownload");
    // Another recent file is never taken for it.
    k.folder.file("recent.txt", 1, k.folder.clock);
    // An older file of the name (fetched before) counts: no age test here.
    if (c.left) k.folder.put("photo.jpg", {*c.left, 99, k.folder.clock - 3600 * kSecond});
    k.keeper.scan();
    std::optional<Activity> card = k.card("pivra.download-1");
    // An unfinished download loses its card altogether. recent.txt has age 0 and would win a
    // search by time, so a card in those rows would mean that search was used.
    ASSERT_EQ(card.has_value(), c.finished);
    if (card) {
      EXPECT_EQ(card->subtitle, "Downloaded · 99 B");
    }
  }
}

TEST(DownloadsKeeper, OnlyRegularFilesArePartialDownloads) {
  KeeperFixture k;
  // Each name has a partial download's ending, so only the entry's type can rule it out.
  k.folder.put("folder.part", {EntryType::directory, 4096, 0});
  k.folder.put("pipe.crdownload", {EntryType::other, 0, 0});
  k.folder.put("link.crdownload", {EntryType::symlink, 30, 0});
  k.keeper.scan();
  EXPECT_TRUE(k.store.list().empty());
  EXPECT_FALSE(k.keeper.pending());
}

TEST(DownloadsKeeper, AVanishedFolderEndsEveryPendingDownload) {
  KeeperFixture k;
  k.folder.file("one.iso.part", 1);
  k.folder.file("two.iso.part", 2);
  k.keeper.scan();
  ASSERT_EQ(k.store.list().size(), 2u);
  k.folder.gone = true;
  // A folder that cannot be listed reads as an empty one: both partial files count as gone,
  // neither final name is there, and the cards are removed.
  k.keeper.scan();
  EXPECT_TRUE(k.store.list().empty());
  EXPECT_FALSE(k.keeper.pending());
}

TEST(DownloadsKeeper, SwitchedOffRemovesEveryCardInOnePublication) {
  KeeperFixture k;
  k.folder.file("one.iso.part", 1);
  k.folder.file("two.iso.part", 2);
  k.keeper.scan();
  // A card of another source, which must survive the switch-off.
  ActivityInput other;
  other.id = "pivra.media";
  other.source = "pivra.media";
  other.title = "Song";
  ASSERT_TRUE(k.store.upsert(other, false));

  // Subscribed after the cards were made, so the events read below start with the switch-off.
  BroadcastReceiver<ServerEvent> events = k.store.subscribe();
  const int before = k.publications;
  k.keeper.switch_off();
  EXPECT_EQ(k.publications, before + 1);
  std::vector<std::string> removed;
  for (;;) {
    auto event = events.try_recv();
    auto* message = std::get_if<ServerEvent>(&event);
    // Anything but an event, such as an empty channel, ends the reading.
    if (!message) break;
    if (auto* gone = std::get_if<ActivityRemoved>(message)) {
      EXPECT_EQ(gone->reason, RemovalReason::deleted);
      removed.push_back(gone->id);
    }
  }
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"pivra.download-1", "pivra.download-2"}));
  EXPECT_TRUE(k.store.get("pivra.media"));

  // Nothing left to remove: nothing published.
  k.keeper.switch_off();
  EXPECT_EQ(k.publications, before + 1);
  // Back on: the same partial files get new numbers.
  k.keeper.scan();
  EXPECT_TRUE(k.store.get("pivra.download-3"));
  EXPECT_TRUE(k.store.get("pivra.download-4"));
}

TEST(DownloadsKeeper, AHugeFolderWithOddNamesIsListedInOnePass) {
  KeeperFixture k;
  for (int i = 0; i < 100000; ++i) k.folder.file("file-" + std::to_string(i) + ".jpg", 1);
  // 240 + 4 + 11 = 255 bytes, the longest file name common Linux file systems allow.
  k.folder.file(std::string(240, 'n') + ".pdf.crdownload", 1);
  k.folder.file("\xff\xfe broken.crdownload", 2);
  k.keeper.scan();
  std::vector<std::string> titles;
  for (const Activity& card : k.store.list()) titles.push_back(card.title);
  std::sort(titles.begin(), titles.end());
  // The long title keeps 40 characters, an ellipsis, 12 more and the extension. Each of the two
  // invalid bytes becomes one replacement character. The exact list also shows that the 100000
  // other files made no card.
  EXPECT_EQ(titles, (std::vector<std::string>{std::string(40, 'n') + "…" + std::string(12, 'n') + ".pdf",
                                              "\uFFFD\uFFFD broken"}));
}

} // namespace
} // namespace pivra
