// Files from the phone over real loopback sockets: what is saved in the
// Downloads folder and under which name, what the phone is answered, which
// card or note the user sees, and that a refused file leaves nothing behind
// anywhere in the home folder.

#include "app/phone/file_receiver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/phone/file_sender.h"
#include "app/phone/phone_actions.h"
#include "app/phone/phone_cards.h"
#include "app/phone/phone_test_support.h"
#include "app/phone/received_file_paths.h"
#include "core/testing/full_disk.h"
#include "core/base64/base64.h"
#include "phone/sim/sim_phone.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using test::BridgeFixture;
using test::key_of;
using test::paired_device;

constexpr const char* kLoopback = "127.0.0.1";

// The alphabet is the URL-safe one and the text carries no "=": "lo" becomes "bG8". The receiver
// refuses a padded piece, so an encoder that padded would break every piece whose length is not a
// multiple of three.
std::string b64(std::string_view bytes) {
  return encode_base64url(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// `size` is only what the phone announces; tests make it disagree with the pieces on purpose.
// dump() throws on invalid UTF-8, so `name` must be built from whole characters.
std::string start_of(const std::string& id, const std::string& name, std::uint64_t size) {
  return Json{{"type", "file_start"}, {"id", id}, {"name", name}, {"size", size}}.dump();
}
// `offset` counts decoded bytes, not Base64 characters: after "hel" at 0 the next piece goes at 3.
std::string chunk_of(const std::string& id, std::uint64_t offset, std::string_view bytes) {
  return Json{{"type", "file_chunk"}, {"id", id}, {"offset", offset}, {"data", b64(bytes)}}.dump();
}
std::string end_of(const std::string& id) { return Json{{"type", "file_end"}, {"id", id}}.dump(); }
std::string cancel_of(const std::string& id, const std::string& reason) {
  return Json{{"type", "file_cancel"}, {"id", id}, {"reason", reason}}.dump();
}

// A paired phone connected to a running bridge that saves into
// home/Downloads.
struct Receiving : BridgeFixture {
  // Each seed must be the one later given to connect() for the same phone, since the phone derives
  // its key from it.
  Receiving() : BridgeFixture({paired_device("pixel", 1, "Pixel 8"), paired_device("tab", 2, "Tab")}) {
    // The lambda reads the member on each call, so a test can point `downloads` elsewhere after
    // construction, as the full-disk test does.
    hub->downloads = [this]() -> std::optional<std::filesystem::path> { return downloads; };
    // The bridge has to be running before connect(), which dials `port`.
    EXPECT_NE(start(), 0);
    connect(pixel, "pixel", "Pixel 8", 1);
  }

  void connect(sim::SimPhone& phone, const std::string& id, const std::string& name, std::uint8_t seed) {
    phone.set_identity(id, name);
    phone.set_device_key(key_of(seed));
    ASSERT_TRUE(phone.reconnect(kLoopback, port));
    // Also waits until the hub holds a queue for this phone, so that a test doesn't start before
    // the desktop side knows the connection. A failed ASSERT leaves only connect(); the caller
    // carries on.
    ASSERT_TRUE(wait_until([&] { return hub->queues.lock()->count(id) == 1; }));
  }

  // Sends the messages, then a ping; what the desktop sent before the pong.
  std::vector<std::string> exchange(sim::SimPhone& phone, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) EXPECT_TRUE(phone.send_message(message)) << message;
    // The ping marks the end of the batch. Replies come in order, so an empty result means the
    // desktop had nothing to say, not that the test stopped listening too early.
    EXPECT_TRUE(phone.send_message(R"({"type":"ping"})"));
    std::vector<std::string> replies;
    for (;;) {
      // The 20 seconds apply to each message, not to the whole batch. On a timeout or a lost
      // connection the replies so far are returned and the test is marked failed, instead of
      // hanging.
      auto reply = phone.receive_message(20s);
      if (!reply) {
        ADD_FAILURE() << reply.error().message;
        break;
      }
      // Compared as exact text: a pong written any other way would be collected as a reply, and
      // the loop would go on until the timeout.
      if (*reply == R"({"type":"pong"})") break;
      replies.push_back(*reply);
    }
    return replies;
  }
  std::vector<std::string> exchange(const std::vector<std::string>& messages) { return exchange(pixel, messages); }

  // Every path under home, with the size of each file.
  std::set<std::string> tree() const {
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      std::string line = entry.path().lexically_relative(home.path()).string();
      // is_regular_file() follows links, so links are excluded explicitly; otherwise a link would
      // be listed with its target's size. Folders and links appear as a bare path, a file as
      // "Downloads/.bashrc 5". A change that keeps the length doesn't show here.
      if (entry.is_regular_file() && !entry.is_symlink()) line += " " + std::to_string(entry.file_size());
      paths.insert(line);
    }
    return paths;
  }

  std::optional<Activity> card(const std::string& kind, const std::string& key, const std::string& device = "pixel") {
    return store->get(phone_activity_id(kind, device, key));
  }

  // `home` must stay declared before `downloads`, whose initialiser uses it.
  TempFolder home;
  std::filesystem::path downloads = home / "Downloads";
  sim::SimPhone pixel;
};

// Built by hand because replies are compared as text and the desktop writes `type` first, while a
// dump() of Json sorts the keys and would start with `id`. Nothing is escaped, so pass only plain
// ids and reasons.
std::string cancel_reply(const std::string& id, const std::string& reason) {
  return R"({"type":"file_cancel","id":")" + id + R"(","reason":")" + reason + R"("})";
}

TEST(ReceivingFiles, FilesAreSavedUnderCleanFreeNames) {
  Receiving r;
  std::filesystem::create_directories(r.downloads);
  // Takes the plain name before the first transfer, which is why numbering in the cases begins at
  // "(2)". Its three bytes must also survive.
  write_test_file(r.downloads / "report.pdf", "old");
  const std::string cjk = [] {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "\xE6\x96\x87";  // 600 bytes
    return name + ".txt";
  }();
  struct Case {
    std::string sent;
    std::string saved;
  };
  // The order matters: the second "report.pdf" gets "(3)" only because the first has already taken
  // "(2)". Folder parts are cut at both kinds of slash, and a name with nothing left becomes
  // "file". The long ASCII name keeps 196 letters plus ".txt", 200 characters in all. The Chinese
  // one is first cut to the same 200 characters, still 592 bytes, and then to fit 255 bytes.
  const Case cases[] = {
      {"report.pdf", "report (2).pdf"},
      {"report.pdf", "report (3).pdf"},
      {"../../.bashrc", ".bashrc"},
      {"C:\\x", "x"},
      {"..", "file"},
      {"con", "_con"},
      {std::string(250, 'a') + ".txt", std::string(196, 'a') + ".txt"},
      {cjk, capped_file_name(cjk.substr(0, 196 * 3) + ".txt", 255)},
      {"old.PIVRA-PART", "old.PIVRA-PART_"},
      {"rtl\u202Etxt.exe", "rtl_txt.exe"},
      {"run.sh", "run.sh"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "t" + std::to_string(n++);
    // "hello" goes as 3 bytes at 0 and 2 bytes at 3, which adds up to the announced 5. A
    // successful transfer is silent, so no reply is expected.
    const std::vector<std::string> replies =
        r.exchange({start_of(id, c.sent, 5), chunk_of(id, 0, "hel"), chunk_of(id, 3, "lo"), end_of(id)});
    EXPECT_TRUE(replies.empty()) << c.sent;
    EXPECT_EQ(read_test_file(r.downloads / c.saved), "hello") << c.sent;
  }
  // The expected Chinese name above is computed with capped_file_name() itself, so this gives an
  // independent bound on its length.
  EXPECT_LE(capped_file_name(cjk, 255).size(), 248u);
  struct stat info {};
  ASSERT_EQ(::stat((r.downloads / "run.sh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0111, 0u) << "a received file is never executable";
  for (const auto& entry : std::filesystem::directory_iterator(r.downloads))
    EXPECT_FALSE(entry.path().string().ends_with(".pivra-part")) << entry.path();
  EXPECT_EQ(r.tree().count("Downloads/.bashrc 5"), 1u) << "nothing outside Downloads";
  // Adding a case above changes this count, as tree() lists the folder and the older file too.
  EXPECT_EQ(r.tree().size(), 13u) << "Downloads, report.pdf and the eleven files";

  // A piece of exactly 46,080 bytes and an empty file.
  const std::string piece(kLargestPiece, 'z');
  // The largest piece still accepted; the refusal test sends one byte more.
  EXPECT_TRUE(r.exchange({start_of("big", "big.bin", piece.size()), chunk_of("big", 0, piece), end_of("big")}).empty());
  EXPECT_EQ(std::filesystem::file_size(r.downloads / "big.bin"), kLargestPiece);
  // An empty file has no piece at all: the end follows the start directly, with 0 of 0 bytes
  // arrived.
  EXPECT_TRUE(r.exchange({start_of("nil", "empty.txt", 0), end_of("nil")}).empty());
  EXPECT_EQ(read_test_file(r.downloads / "empty.txt"), "");
  std::optional<Activity> recent = r.card("file-got", "recent");
  ASSERT_TRUE(recent);
  // rfind() with position 0 is a prefix test: the newest names come first, and whatever follows
  // them is not checked.
  EXPECT_EQ(recent->subtitle.value().rfind("empty.txt, big.bin, run.sh", 0), 0u) << *recent->subtitle;
}

TEST(ReceivingFiles, EveryRefusalAnswersThePhoneAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::vector<std::string> messages;
    std::vector<std::string> replies;
    // The card of transfer "x", or the problem note, as title / subtitle.
    std::optional<std::pair<std::string, std::string>> card;
    // A file refused at its start gets the shared problem note; one that fails after its start was
    // accepted gets a card of its own.
    std::optional<std::pair<std::string, std::string>> note;
  };
  const std::string id65(65, 'a');
  // Not every message is answered: malformed ids, an end for an unknown transfer and the phone's
  // own cancels get no reply, while a piece for an unknown transfer gets "failed". That is why the
  // doubled start yields two replies: the second start ends the transfer, and the piece after it
  // finds none. In "more than announced" the second piece would make 4 bytes of 3. The padded
  // "aGk=" would decode as ordinary Base64 and is refused for its "=" alone.
  const Case cases[] = {
      {"an id with a slash", {start_of("a/b", "f.txt", 1)}, {}, {}, {}},
      {"an id of 65 characters", {start_of(id65, "f.txt", 1)}, {}, {}, {}},
      {"an empty id", {start_of("", "f.txt", 1)}, {}, {}, {}},
      {"over 1 GiB",
       {start_of("x", "movie.mp4", kLargestReceivedFile + 1)},
       {cancel_reply("x", "too_big")},
       {},
       std::pair<std::string, std::string>{"movie.mp4 is too big", "Files from the phone can be up to 1 GB."}},
      {"exactly 1 GiB, then the phone cancels",
       {start_of("x", "f.bin", kLargestReceivedFile), cancel_of("x", "cancelled")},
       {},
       {},
       {}},
      {"a piece that is not Base64",
       {start_of("x", "f.bin", 10), R"({"type":"file_chunk","id":"x","offset":0,"data":"@@@@"})"},
       {cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "A damaged piece arrived"},
       {}},
      {"a piece with padding",
       {start_of("x", "f.bin", 10), R"({"type":"file_chunk","id":"x","offset":0,"data":"aGk="})"},
       {cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "A damaged piece arrived"},
       {}},
      {"a piece of 46,081 bytes",
       {start_of("x", "f.bin", 100000), chunk_of("x", 0, std::string(kLargestPiece + 1, 'q'))},
       {cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "A damaged piece arrived"},
       {}},
      {"a piece out of order",
       {start_of("x", "f.bin", 10), chunk_of("x", 5, "abc")},
       {cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "Pieces arrived out of order"},
       {}},
      {"more than announced",
       {start_of("x", "f.bin", 3), chunk_of("x", 0, "ab"), chunk_of("x", 2, "cd")},
       {cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "More arrived than the phone announced"},
       {}},
      {"an end before everything arrived",
       {start_of("x", "f.bin", 10), chunk_of("x", 0, "abc"), end_of("x")},
       {cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "Part of it is missing"},
       {}},
      {"a start sent twice, then a piece",
       {start_of("x", "f.bin", 10), start_of("x", "f.bin", 10), chunk_of("x", 0, "a")},
       {cancel_reply("x", "failed"), cancel_reply("x", "failed")},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "It was sent twice"},
       {}},
      {"pieces and an end of no transfer",
       {chunk_of("x", 0, "a"), end_of("y")},
       {cancel_reply("x", "failed")},
       {},
       {}},
      {"the phone cancels for no known reason",
       {start_of("x", "f.bin", 10), cancel_of("x", "weird")},
       {},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "Something went wrong; try again"},
       {}},
      {"the phone ran out of space",
       {start_of("x", "f.bin", 10), cancel_of("x", "no_space")},
       {},
       std::pair<std::string, std::string>{"f.bin didn't arrive", "Pixel 8 is out of space"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bridge, store and home for each case, so the reused id "x" never meets the card or
    // transfer of an earlier case.
    Receiving r;
    std::filesystem::create_directories(r.downloads);
    // Taken after Downloads is made, so the comparison below shows only what the transfer itself
    // left.
    const std::set<std::string> before = r.tree();
    // Order and number of the replies count, not just their presence.
    EXPECT_EQ(r.exchange(c.messages), c.replies);
    EXPECT_EQ(r.tree(), before);
    std::optional<Activity> card = r.card("file-in", "x");
    if (c.card) {
      ASSERT_TRUE(card);
      EXPECT_EQ(std::make_pair(card->title, card->subtitle.value_or("")), *c.card);
      EXPECT_EQ(card->state, ActivityState::warning);
    } else {
      // The streamed title is evaluated only when the check fails, that is, when there is a card
      // to read it from.
      EXPECT_FALSE(card) << card->title;
    }
    std::optional<Activity> note = r.store->get("pivra.phone.note.problem");
    if (c.note) {
      ASSERT_TRUE(note);
      EXPECT_EQ(std::make_pair(note->title, note->subtitle.value_or("")), *c.note);
    } else {
      EXPECT_FALSE(note);
    }
    EXPECT_TRUE(r.hub->files->content.incoming.empty() || std::string(c.name).starts_with("exactly"));
  }
}

TEST(ReceivingFiles, AFolderThatCannotTakeTheFileIsReported) {
  struct Case {
    const char* name;
    // Runs once the phone is connected and before any file message, so only the receiver meets the
    // changed folder.
    std::function<void(Receiving&)> prepare;
    std::string text;
  };
  // Except for the first, the expected texts are the system's own messages for the errors ELOOP,
  // EACCES and ENOTDIR, so they depend on the platform's wording.
  const Case cases[] = {
      {"no Downloads folder", [](Receiving& r) { r.hub->downloads = [] { return std::optional<std::filesystem::path>(); }; },
       "Pivra can't find your Downloads folder."},
      {"a link at the partial name",
       [](Receiving& r) {
         // The link leads to an existing file. If the receiver followed it, "secret 4" in the tree
         // would change its size, for instance to "secret 0" when truncated.
         std::filesystem::create_directories(r.downloads);
         write_test_file(r.home / "secret", "keep");
         std::filesystem::create_symlink(r.home / "secret", partial_file_path(r.downloads, "x"));
       },
       "Too many levels of symbolic links"},
      {"a read-only Downloads folder",
       [](Receiving& r) {
         // Read and search rights stay, so tree() can still list the folder; only creating a file
         // in it fails.
         std::filesystem::create_directories(r.downloads);
         std::filesystem::permissions(r.downloads, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       "Permission denied"},
      {"Downloads is a file", [](Receiving& r) { write_test_file(r.downloads, "x"); }, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receiving r;
    c.prepare(r);
    // Root is not held back by permission bits, so as root the file would be saved and the case
    // would fail.
    if (::geteuid() == 0 && std::string(c.name).starts_with("a read-only")) continue;
    const std::set<std::string> before = r.tree();
    // The capture spans the whole exchange: the pong arrives after the start was handled, so the
    // log line has been written by the time it is read.
    testing::internal::CaptureStderr();
    // The start alone is refused, before any piece, which is why a note and no card is expected
    // below.
    EXPECT_EQ(r.exchange({start_of("x", "f.bin", 3)}), (std::vector<std::string>{cancel_reply("x", "failed")}));
    const std::string logged = testing::internal::GetCapturedStderr();
    std::optional<Activity> note = r.store->get("pivra.phone.note.problem");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, "Couldn't save a file from the phone");
    EXPECT_EQ(note->subtitle, c.text);
    EXPECT_EQ(r.tree(), before);
    EXPECT_FALSE(r.card("file-in", "x"));
    if (c.text != "Pivra can't find your Downloads folder.") {
      EXPECT_EQ(logged, "[pivra] could not save a file from the phone: " + c.text + "\n");
    }
    // Gives the owner write access again so the folder can be emptied. The error is ignored
    // because in the first case there is no Downloads folder at all.
    std::error_code ignored;
    std::filesystem::permissions(r.downloads, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  Receiving fresh;
  EXPECT_TRUE(fresh.exchange({start_of("x", "f.bin", 1), chunk_of("x", 0, "!"), end_of("x")}).empty());
  EXPECT_EQ(read_test_file(fresh.downloads / "f.bin"), "!") << "a missing Downloads folder is made";
}

TEST(ReceivingFiles, FourFilesAtOncePerPhoneAndOneIdPerTransfer) {
  Receiving r;
  sim::SimPhone tab;
  r.connect(tab, "tab", "Tab", 2);
  std::vector<std::string> starts;
  // One more than kFilesAtOnce: p0 to p3 are accepted and stay open, p4 is refused.
  for (int i = 0; i < 5; ++i) starts.push_back(start_of("p" + std::to_string(i), "f" + std::to_string(i), 2));
  EXPECT_EQ(r.exchange(starts), (std::vector<std::string>{cancel_reply("p4", "busy")}));
  EXPECT_FALSE(r.card("file-in", "p4"));
  // The partial file's path is made from the folder and the transfer id, without the phone, so two
  // phones using one id at the same time would write to the same file.
  EXPECT_EQ(r.exchange(tab, {start_of("p0", "g.txt", 1)}), (std::vector<std::string>{cancel_reply("p0", "busy")}))
      << "an id already arriving from another phone";
  EXPECT_TRUE(r.exchange(tab, {start_of("t0", "g.txt", 1), chunk_of("t0", 0, "g"), end_of("t0")}).empty())
      << "the other phone is not held up by the busy one";
  EXPECT_EQ(read_test_file(r.downloads / "g.txt"), "g");

  // A stalled transfer stays while its connection lives; its end takes it.
  EXPECT_TRUE(r.exchange({chunk_of("p0", 0, "a")}).empty());
  EXPECT_TRUE(std::filesystem::exists(partial_file_path(r.downloads, "p0")));
  r.pixel.close();
  // Waits for p3, the last one accepted. The checks on p0 and on the partial files don't wait, so
  // they count on p3's card being changed last.
  ASSERT_TRUE(r.wait_until([&] {
    auto card = r.card("file-in", "p3");
    return card && card->state == ActivityState::warning;
  }));
  EXPECT_EQ(r.card("file-in", "p0")->subtitle, "Lost the connection to Pixel 8");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::filesystem::exists(partial_file_path(r.downloads, "p" + std::to_string(i))));
  // Once the pixel's transfer has ended, its id is free for the other phone.
  EXPECT_TRUE(r.exchange(tab, {start_of("p0", "h.txt", 1), chunk_of("p0", 0, "h"), end_of("p0")}).empty());
  EXPECT_EQ(read_test_file(r.downloads / "h.txt"), "h");
}

// A transfer of this run keeps its partial file while the partials of a
// run that was killed go.
TEST(ReceivingFiles, OnlyPartialFilesNoTransferOwnsAreRemoved) {
  Receiving r;
  // Stops after 1 of 2 bytes, so the transfer is still open when the clean-up runs.
  EXPECT_TRUE(r.exchange({start_of("live", "now.txt", 2), chunk_of("live", 0, "n")}).empty());
  write_test_file(partial_file_path(r.downloads, "stale"), "from before");
  remove_stale_partial_files(*r.hub);
  EXPECT_FALSE(std::filesystem::exists(partial_file_path(r.downloads, "stale")));
  EXPECT_TRUE(std::filesystem::exists(partial_file_path(r.downloads, "live")));
  // Finishing the transfer shows that its partial file was left usable, not merely present: "n"
  // from before and "w" from now make "nw".
  EXPECT_TRUE(r.exchange({chunk_of("live", 1, "w"), end_of("live")}).empty());
  EXPECT_EQ(read_test_file(r.downloads / "now.txt"), "nw");
}

// A real full disk: a tmpfs of 1 MiB as Downloads, mounted in a private
// user and mount namespace, where this test runs itself again.
TEST(ReceivingFiles, AFullDiskEndsTheFileWithNoSpace) {
  const std::optional<std::filesystem::path> disk = test::full_disk_folder();
  // No folder means the checks are not to be made in this process.
  if (!disk) return;
  const std::filesystem::path& full_disk = *disk;
  Receiving r;
  r.downloads = full_disk;
  const std::string piece(kLargestPiece, 'f');
  // Announces 2 MiB for a 1 MiB disk. The start is still accepted; lack of space shows only while
  // pieces are written.
  std::vector<std::string> replies = r.exchange({start_of("x", "movie.mp4", 2 * 1024 * 1024)});
  EXPECT_TRUE(replies.empty());
  std::uint64_t offset = 0;
  // One exchange per piece, so the loop stops at the first refusal. 22 pieces make 1,013,760
  // bytes; the 23rd would reach 1,059,840, over the 1,048,576 of the disk. The bound on `offset`
  // ends the loop if no refusal ever comes.
  while (replies.empty() && offset < 2 * 1024 * 1024) {
    replies = r.exchange({chunk_of("x", offset, piece)});
    offset += piece.size();
  }
  EXPECT_EQ(replies, (std::vector<std::string>{cancel_reply("x", "no_space")}));
  std::optional<Activity> card = r.card("file-in", "x");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "movie.mp4 didn't arrive");
  EXPECT_EQ(card->subtitle, "This PC is out of space");
  EXPECT_TRUE(std::filesystem::is_empty(full_disk)) << "the partial file is gone";
  // Needs the space of the failed file to be free again, and the connection to have outlived the
  // failure.
  EXPECT_TRUE(r.exchange({start_of("y", "small.txt", 1), chunk_of("y", 0, "s"), end_of("y")}).empty());
  EXPECT_EQ(read_test_file(std::filesystem::path(full_disk) / "small.txt"), "s") << "room again for the next file";
}

// Both directions at once over one connection, each stopped by both sides:
// the desktop's send by the card's Cancel and the phone's file_cancel at the
// same moment, the phone's file by its own cancel while pieces go out. Run
// under ThreadSanitizer by the tsan build.
TEST(ReceivingFiles, FilesBothWaysWithCancelsFromBothSidesAtOnce) {
  Receiving r;
  ASSERT_TRUE(r.pixel.send_message(R"({"type":"features","features":["files"]})"));
  // Waits until the desktop has handled the features message, so the send below starts with the
  // phone known to take files.
  ASSERT_TRUE(r.pixel.ping());
  // Far more than the loopback socket's buffers hold, so the send is still
  // running while the phone reads nothing.
  write_test_file(r.home / "out.bin", std::string(kLargestPiece * 400, 'o'));
  ASSERT_TRUE(send_files_to_phone(r.hub, {r.home / "out.bin"}));

  std::string outgoing;
  // The desktop chooses the transfer id, so it is read from its file_start; other messages are
  // skipped. After that the phone stops reading, which keeps the send from finishing.
  while (outgoing.empty()) {
    auto message = r.pixel.receive_message(20s);
    ASSERT_TRUE(message) << message.error().message;
    const Json json = Json::parse(*message);
    if (json["type"] == "file_start") outgoing = json["id"];
  }
  std::string card_id;
  ASSERT_TRUE(r.wait_until([&] {
    // The map is shared with the sending side, so it is read under its lock. Only one file is
    // being sent, so the first entry is the right one. The card's button needs this card id, while
    // the phone's cancel needs the transfer id.
    std::lock_guard lock(r.hub->files->lock);
    if (r.hub->files->content.outgoing_by_card.empty()) return false;
    card_id = r.hub->files->content.outgoing_by_card.begin()->first;
    return true;
  }));

  const std::string piece(kLargestPiece, 'i');
  // Announces ten pieces, of which five are sent, so the file can't be complete before its cancel
  // arrives.
  ASSERT_TRUE(r.pixel.send_message(start_of("in", "in.bin", piece.size() * 10)));
  // Presses Cancel from a second thread while the phone's cancel goes through the connection, so
  // the two really compete. It uses locals by reference and is joined before they go.
  std::thread presser([&] { handle_phone_action(*r.hub, ActionInvoked{card_id, "file_cancel", "pivra.phone", std::nullopt}); });
  ASSERT_TRUE(r.pixel.send_message(cancel_of(outgoing, "cancelled")));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.pixel.send_message(chunk_of("in", piece.size() * i, piece)));
  ASSERT_TRUE(r.pixel.send_message(cancel_of("in", "cancelled")));
  presser.join();
  // The pong comes once everything sent before it was handled.
  ASSERT_TRUE(r.pixel.ping());

  // The phone keeps reading until the send has ended one way or the other.
  ASSERT_TRUE(r.wait_until([&] {
    // Empties the socket until 10 ms pass without a message, then lets the state be checked.
    // Without this reading, a send waiting on full buffers could not move on. The lock is taken
    // only afterwards, so the sender isn't held up meanwhile.
    while (r.pixel.receive_message(10ms)) {
    }
    std::lock_guard lock(r.hub->files->lock);
    return r.hub->files->content.outgoing_by_card.empty() && r.hub->files->content.outgoing_by_id.empty() &&
           r.hub->files->content.incoming.empty();
  }));
  std::optional<Activity> sent;
  for (const Activity& card : r.store->list())
    if (card.id.starts_with("pivra.phone.file-out.")) sent = card;
  // Whichever cancel came first decides: the card's leaves no card, the
  // phone's shows why.
  if (sent) {
    EXPECT_EQ(sent->subtitle, "Stopped on Pixel 8");
  }
  // A cancel with the reason "cancelled" removes the card, unlike the other reasons, which leave a
  // warning.
  EXPECT_FALSE(r.card("file-in", "in"));
  // Downloads itself stays, made for the incoming file, but its partial file is gone and the
  // source of the send is untouched.
  EXPECT_EQ(r.tree(), (std::set<std::string>{"Downloads", "out.bin " + std::to_string(kLargestPiece * 400)}));
  ASSERT_TRUE(r.pixel.ping());
}

// Grouping of saved files into the phone's recent-files card, with the
// hub's clock set by the test; messages go straight to the receiver.
TEST(ReceivingFiles, RecentFilesGroupWithinAMinute) {
  test::HubFixture f;
  TempFolder downloads;
  f.hub->downloads = [&]() -> std::optional<std::filesystem::path> { return downloads.path(); };
  std::uint64_t now = 1'000'000;
  // Reads `now` by reference, so moving the variable moves the hub's time.
  f.hub->clock = [&] { return now; };
  std::vector<std::filesystem::path> saved;
  f.hub->file_saved_hook.fill([&](const std::filesystem::path& path) { saved.push_back(path); });
  int n = 0;
  // Moves the clock by `after` milliseconds, then sends a whole two-byte file under a fresh id.
  // The true result only says that the message was taken, not that the file was saved; the card
  // and `saved` show that.
  auto receive = [&](const std::string& name, const std::string& mime, std::uint64_t after) {
    now += after;
    const std::string id = "r" + std::to_string(n++);
    Json start = Json::parse(start_of(id, name, 2));
    if (!mime.empty()) start["mime"] = mime;
    for (const std::string& message : {start.dump(), chunk_of(id, 0, "ab"), end_of(id)})
      EXPECT_TRUE(receive_phone_file(*f.hub, "pixel", "Pixel 8", test::message_of(message)));
  };
  const std::string recent_id = phone_activity_id("file-got", "pixel", "recent");
  auto recent = [&] { return f.store->get(recent_id); };

  receive("clip.mp4", "", 0);
  EXPECT_EQ(recent()->title, "Video from Pixel 8");
  EXPECT_EQ(recent()->subtitle, "clip.mp4 \xC2\xB7 2 bytes \xC2\xB7 in Downloads");
  EXPECT_EQ(recent()->actions, (std::vector<Action>{make_action("file_open", "Open", true),
                                                    make_action("file_show", "Show in folder", true)}));
  EXPECT_EQ(recent()->icon, "builtin:video");
  EXPECT_EQ(f.hub->targets.lock()->at(recent_id), (PhoneTarget{"pixel", "file", std::nullopt}));

  // 61,000 ms is past the window of 60,000, so the video is no longer counted.
  receive("a.jpg", "", 61'000);
  EXPECT_EQ(recent()->title, "Photo from Pixel 8") << "61 s later a new list starts";
  // This name has no extension, so only the MIME type makes it a photo; the other two count by
  // extension. The last file comes 60,000 ms after a.jpg but 1,000 after this one, and all three
  // stay in one list.
  receive("b", "image/png", 59'000);
  receive("c.heic", "", 1'000);
  EXPECT_EQ(recent()->title, "3 photos from Pixel 8");
  EXPECT_EQ(recent()->subtitle, "c.heic, b, a.jpg \xC2\xB7 6 bytes \xC2\xB7 in Downloads");
  // With several files Open is no longer offered, though `opened` still points at the newest.
  EXPECT_EQ(recent()->actions, (std::vector<Action>{make_action("file_show", "Show in folder", true)}));
  EXPECT_EQ(f.hub->files->content.opened.at(recent_id), downloads.path() / "c.heic");

  f.store->remove(recent_id, RemovalReason::dismissed);
  // Only a second later, so it is the removal of the card and not the window that starts the new
  // list.
  receive("x.pdf", "", 1'000);
  EXPECT_EQ(recent()->title, "PDF from Pixel 8") << "a dismissed card starts a new list";
  receive("y.pdf", "", 1'000);
  EXPECT_EQ(recent()->title, "2 files from Pixel 8") << "PDFs are never counted by kind";
  receive("z.jpg", "", 1'000);
  EXPECT_EQ(recent()->title, "3 files from Pixel 8");
  // From 1,124,000 to 624,000, before the last saved file. A plain unsigned difference would wrap
  // to a huge age and start a new list; the count of 4 shows that the list goes on.
  now -= 500'000;  // the clock went back
  receive("w.mp3", "", 0);
  EXPECT_EQ(recent()->title, "4 files from Pixel 8");
  // The hook runs once for each saved file, also for those that only joined an existing card.
  EXPECT_EQ(saved.size(), 8u);
  EXPECT_EQ(saved.back(), downloads.path() / "w.mp3");

  // A message of another type is left to the other handlers.
  EXPECT_FALSE(receive_phone_file(*f.hub, "pixel", "Pixel 8", test::message_of(R"({"type":"share","text":"x"})")));
}

} // namespace
} // namespace pivra
