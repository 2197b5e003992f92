// Sending files to connected phones, through the phone's file queue as the
// connection's loop drains it: piece bounds, several phones, cancels from
// both sides, a lost connection and files that change while they are sent.

#include "app/phone/file_sender.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/phone/phone_actions.h"
#include "app/phone/phone_test_support.h"
#include "core/base64/base64.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using test::FakeConnection;
using test::HubFixture;

// A file of `size` bytes whose byte i is i * 7 mod 251.
std::filesystem::path file_of(const TempFolder& folder, const std::string& name, std::size_t size) {
  std::string bytes(size, '\0');
  // The pattern repeats every 251 bytes, and 46080 is not a multiple of that (the remainder is
  // 147), so a piece put at the wrong offset changes the content.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  write_test_file(folder / name, bytes);
  return folder / name;
}

std::string type_of(const std::string& piece) { return Json::parse(piece)["type"].get<std::string>(); }
// Both kinds close a transfer, so pieces_until(is_end) yields the messages of one file.
bool is_end(const std::string& piece) { return type_of(piece) == "file_end" || type_of(piece) == "file_cancel"; }

// The send cards in the store, by id.
std::vector<Activity> send_cards(ActivityStore& store) {
  std::vector<Activity> cards;
  for (Activity& card : store.list())
    if (card.id.starts_with("pivra.phone.file-out.")) cards.push_back(std::move(card));
  return cards;
}

// The final card of the one send, once the send has ended.
std::optional<Activity> final_card(HubFixture& f) {
  std::optional<Activity> found;
  f.wait_until([&] {
    std::vector<Activity> cards = send_cards(*f.store);
    // An active card is still showing progress, so the wait goes on. If it gives up, found stays
    // empty and the caller's ASSERT_TRUE reports it.
    if (cards.size() != 1 || cards[0].state == ActivityState::active) return false;
    found = cards[0];
    return true;
  });
  return found;
}

// Takes the phone's pieces until the send has ended with its final card.
std::vector<std::string> drain_until_ended(HubFixture& f, FakeConnection& phone) {
  std::vector<std::string> pieces;
  // Taking pieces also makes room in the queue; without that a sender waiting on a full queue
  // would never get to its final card.
  f.wait_until([&] {
    while (std::optional<std::string> piece = phone.next_piece(0ms)) pieces.push_back(*piece);
    auto cards = send_cards(*f.store);
    // No card counts as ended too, since a cancelled send removes its card.
    return cards.empty() || cards[0].state != ActivityState::active;
  });
  return pieces;
}

// What the phone's own `file_cancel` of an outgoing transfer does.
void phone_cancels(PhoneHub& hub, const std::string& transfer_id, const std::string& reason) {
  // The sending thread adds and erases entries in this map under the same lock.
  std::lock_guard lock(hub.files->lock);
  auto& controls = hub.files->content.outgoing_by_id;
  auto found = controls.find(transfer_id);
  ASSERT_NE(found, controls.end());
  // The reason goes in before the flag. The other way round, cancel_step could see the flag
  // without a reason and take it for a cancel on the card.
  found->second->store_reason(reason);
  found->second->cancel = true;
}

TEST(FileSender, AnnouncesMimeTypesByExtension) {
  // Covers upper case, a double extension whose last part is unknown, a name without a dot and one
  // that ends in a dot.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"notes.MD", "text/plain"},  {"IMG.JPG", "image/jpeg"}, {"a.tar.gz", std::nullopt},
      {"README", std::nullopt},    {"clip.mkv", "video/x-matroska"},
      {"deck.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"app.apk", "application/vnd.android.package-archive"},  {"noext.", std::nullopt},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(announced_mime_type(name), type) << name;
}

TEST(FileSender, PathsAreCheckedBeforeAnyPhoneIsContacted) {
  HubFixture f;
  const auto small = file_of(f.folder, "small.txt", 3);
  std::filesystem::create_directories(f.folder / "album");
  const auto huge = f.folder / "huge.bin";
  const auto largest = f.folder / "largest.bin";
  // resize_file sets the length without writing a gigabyte of data. One file is a byte over the
  // limit and the other exactly on it, because the check refuses sizes greater than the limit.
  std::filesystem::resize_file(file_of(f.folder, "huge.bin", 0), kLargestPhoneFile + 1);
  std::filesystem::resize_file(file_of(f.folder, "largest.bin", 0), kLargestPhoneFile);

  // One bad path refuses the good one beside it, in either order. The file of the largest size
  // passes the checks, so its error is the missing phone.
  const std::pair<std::vector<std::filesystem::path>, const char*> refused[] = {
      {{small, f.folder / "gone.txt"}, "gone.txt is gone or was moved."},
      {{f.folder / "album"}, "album is a folder. Send the files inside it, or zip it first."},
      {{huge, small}, "huge.bin is over 1 GB, the most the phone takes."},
      {{largest}, "No phone is connected. Open Pivra on the phone, on the same Wi-Fi."},
  };
  for (const auto& [paths, text] : refused) {
    auto started = send_files_to_phone(f.hub, paths);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, text);
  }

  // This phone is connected but lacks "files", which leads to the update message instead of the
  // one about no connection.
  FakeConnection old_app(*f.hub, "old", "Old phone", {"ring", "share"});
  EXPECT_EQ(send_files_to_phone(f.hub, {small}).error().message, "Update Pivra on the phone to send it files.");

  FakeConnection pixel(*f.hub, "pixel", "Pixel 8");
  // The draw for the card's key now fails, and that happens before any thread is started.
  f.hub->random = [](std::span<std::uint8_t>) { return false; };
  EXPECT_EQ(send_files_to_phone(f.hub, {small}).error().message, "Couldn't start sending. Try again in a moment.");
  EXPECT_FALSE(pixel.next_piece(50ms)) << "nothing was started";
  EXPECT_TRUE(f.hub->files->content.outgoing_by_card.empty());
}

TEST(FileSender, PiecesFollowTheFileAndEveryFileGoesToEveryPhone) {
  HubFixture f;
  // With the clock standing still each send draws one progress card: the first call sees 5000 - 0,
  // and later ones see 0 and skip.
  f.hub->clock = [] { return std::uint64_t{5000}; };
  FakeConnection pixel(*f.hub, "pixel", "Pixel 8");
  FakeConnection tab(*f.hub, "tab", "Tab");
  // The sizes give no chunk, one full chunk, and a full chunk followed by one of a single byte.
  const std::vector<std::filesystem::path> files = {file_of(f.folder, "empty.txt", 0),
                                                    file_of(f.folder, "one.bin", kFilePieceBytes),
                                                    file_of(f.folder, "two.bin", kFilePieceBytes + 1)};
  auto started = send_files_to_phone(f.hub, files);
  ASSERT_TRUE(started) << started.error().message;
  // Compared as sets, so the order in which the phones are listed does not matter.
  EXPECT_EQ(std::set<std::string>(started->begin(), started->end()), (std::set<std::string>{"Pixel 8", "Tab"}));

  // The phones can be emptied one after the other because each send has its own thread and queue;
  // the second just waits meanwhile.
  for (FakeConnection* phone : {&pixel, &tab}) {
    std::vector<Json> pieces;
    for (int file = 0; file < 3; ++file)
      for (const std::string& piece : phone->pieces_until(is_end)) pieces.push_back(Json::parse(piece));
    // With start and end the files take 2, 3 and 4 messages, so they begin at indexes 0, 2 and 5.
    ASSERT_EQ(pieces.size(), 9u);
    EXPECT_EQ(pieces[0]["type"], "file_start");
    EXPECT_EQ(pieces[0]["name"], "empty.txt");
    EXPECT_EQ(pieces[0]["size"], 0);
    EXPECT_EQ(pieces[0]["mime"], "text/plain");
    EXPECT_EQ(pieces[1], (Json{{"type", "file_end"}, {"id", pieces[0]["id"]}})) << "no piece for an empty file";
    // "bin" has no row in the MIME table, so the field is left out.
    EXPECT_FALSE(pieces[2].contains("mime"));
    EXPECT_EQ(pieces[3]["offset"], 0);
    EXPECT_EQ(pieces[4]["type"], "file_end");
    EXPECT_EQ(pieces[6]["offset"], 0);
    EXPECT_EQ(pieces[7]["offset"], kFilePieceBytes);
    EXPECT_EQ(pieces[7]["id"], pieces[5]["id"]);
    EXPECT_NE(pieces[5]["id"], pieces[2]["id"]) << "each file has its own transfer id";
    // 16 bytes are 128 bits, and at 6 bits a character that takes 22 characters without padding.
    EXPECT_EQ(pieces[5]["id"].get<std::string>().size(), 22u);
    std::string whole;
    // These are the two chunks of the last file; decoded and joined they must equal what is on
    // disk.
    for (int i : {6, 7}) {
      auto bytes = decode_base64url(pieces[i]["data"].get<std::string>());
      ASSERT_TRUE(bytes);
      whole.append(bytes->begin(), bytes->end());
    }
    EXPECT_EQ(whole, read_test_file(files[2]));
  }

  // The final card is stored after the last message was queued, so having read all pieces does not
  // mean it is there yet.
  ASSERT_TRUE(f.wait_until([&] {
    auto cards = send_cards(*f.store);
    return cards.size() == 2 && cards[0].state == ActivityState::success && cards[1].state == ActivityState::success;
  }));
  for (const Activity& card : send_cards(*f.store)) {
    EXPECT_TRUE(card.title == "Sent 3 files to Pixel 8" || card.title == "Sent 3 files to Tab") << card.title;
    EXPECT_EQ(card.subtitle, card.title == "Sent 3 files to Tab" ? "In Download/Pivra on Tab" : "In Download/Pivra on Pixel 8");
    EXPECT_EQ(card.icon, "builtin:check");
    EXPECT_TRUE(card.actions.empty());
  }
  EXPECT_TRUE(f.wait_until([&] { return f.hub->files->content.outgoing_by_card.empty(); }));
}

// A send of several pieces whose progress card is on the island: the
// sender waits on the full file queue.
struct RunningSend {
  // The phone connects in the initialiser list, because send_files_to_phone needs its session and
  // queue to exist.
  explicit RunningSend(HubFixture& f, std::vector<std::filesystem::path> paths) : phone(*f.hub, "pixel", "Pixel 8") {
    auto started = send_files_to_phone(f.hub, paths);
    EXPECT_TRUE(started);
    // The card appears once the first FileStart is queued, so from here on the send is under way
    // and its card id is known.
    EXPECT_TRUE(f.wait_until([&] { return !send_cards(*f.store).empty(); }));
    card = send_cards(*f.store).at(0);
  }
  FakeConnection phone;
  Activity card;
};

TEST(FileSender, CancelOnTheCardStopsAfterTheNextPieceAndLeavesNoCard) {
  HubFixture f;
  // Uncancelled, this file would take 12 messages: a start, ten chunks and an end.
  RunningSend send(f, {file_of(f.folder, "big.bin", kFilePieceBytes * 10)});
  EXPECT_EQ(send.card.title, "Sending big.bin");
  EXPECT_EQ(send.card.subtitle, "to Pixel 8");
  ASSERT_EQ(send.card.actions.size(), 1u);
  EXPECT_EQ(send.card.actions[0], make_action("file_cancel", "Cancel", true));

  handle_phone_action(*f.hub, ActionInvoked{send.card.id, "file_cancel", "pivra.phone", std::nullopt});
  std::vector<std::string> pieces = send.phone.pieces_until(is_end);
  // At the least the start and the cancel arrive. Fewer than ten in all proves that the sender
  // stopped early.
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_LT(pieces.size(), 10u);
  const Json last = Json::parse(pieces.back());
  EXPECT_EQ(last["type"], "file_cancel");
  EXPECT_EQ(last["reason"], "cancelled");
  // Cancelling removes the card instead of replacing it, and leaving send_one takes the transfer
  // id out of the map.
  EXPECT_TRUE(f.wait_until([&] { return send_cards(*f.store).empty() && f.hub->files->content.outgoing_by_id.empty(); }));
  EXPECT_FALSE(send.phone.next_piece(50ms));
}

TEST(FileSender, EveryEndOfASendShowsWhatArrived) {
  struct Case {
    const char* name;
    std::size_t files;  // of 10 pieces each
    // Runs once the phone has taken the first piece of the last file.
    std::function<void(HubFixture&, FakeConnection&, const std::string& transfer_id)> act;
    const char* title;
    const char* subtitle;
  };
  // "weird" stands for a reason code without a text of its own, which must give the general
  // sentence. The title depends on how many files went through before the end.
  const Case cases[] = {
      {"the phone is out of space after two of three", 3,
       [](HubFixture& f, FakeConnection&, const std::string& id) { phone_cancels(*f.hub, id, "no_space"); },
       "Sent 2 of 3 files to Pixel 8", "Pixel 8 is out of space"},
      {"the phone refuses the only file", 1,
       [](HubFixture& f, FakeConnection&, const std::string& id) { phone_cancels(*f.hub, id, "weird"); },
       "f0.bin wasn't sent", "Something went wrong; try again"},
      {"the connection drops", 2, [](HubFixture&, FakeConnection& phone, const std::string&) { phone.end(); },
       "Sent 1 of 2 files to Pixel 8", "Lost the connection to Pixel 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubFixture f;
    std::vector<std::filesystem::path> paths;
    // Ten pieces are more than the queue holds, so the last file is still being sent when act
    // runs.
    for (std::size_t i = 0; i < c.files; ++i)
      paths.push_back(file_of(f.folder, "f" + std::to_string(i) + ".bin", kFilePieceBytes * 10));
    RunningSend send(f, paths);
    // Reads all files but the last to their end: two of three, one of two, none of one. The next
    // piece is then the last file's start, which carries the id that act needs.
    for (std::size_t i = 0; i + 1 < c.files; ++i) send.phone.pieces_until(is_end);
    std::optional<std::string> start = send.phone.next_piece();
    ASSERT_TRUE(start);
    ASSERT_EQ(type_of(*start), "file_start");
    c.act(f, send.phone, Json::parse(*start)["id"].get<std::string>());
    // Besides an answer to the refusal, this rules out a file_end, which would tell the phone that
    // the file was complete.
    for (const std::string& piece : drain_until_ended(f, send.phone))
      EXPECT_TRUE(type_of(piece) == "file_chunk") << "a refusal is not answered: " << piece;

    std::optional<Activity> card = final_card(f);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, c.title);
    EXPECT_EQ(card->subtitle, c.subtitle);
    EXPECT_EQ(card->state, ActivityState::warning);
    EXPECT_EQ(card->icon, "builtin:phone");
  }
}

TEST(FileSender, AFileThatGrowsOrCannotBeReadEndsTheSend) {
  HubFixture f;
  // The sixth read would find 10 bytes. After the 100 added below it finds 110, which makes 230510
  // against the announced 230410, and the send fails before that piece goes out.
  const auto growing = file_of(f.folder, "log.txt", kFilePieceBytes * 5 + 10);
  RunningSend send(f, {growing});
  // The sender holds at most four messages in the queue and one piece in
  // hand, so the file's sixth piece is read after this.
  {
    std::ofstream more(growing, std::ios::app | std::ios::binary);
    more << std::string(100, 'x');
  }
  std::vector<std::string> pieces = send.phone.pieces_until(is_end);
  const Json last = Json::parse(pieces.back());
  EXPECT_EQ(last["type"], "file_cancel");
  EXPECT_EQ(last["reason"], "failed");
  std::optional<Activity> card = final_card(f);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "log.txt wasn't sent");
  EXPECT_EQ(card->subtitle, "log.txt changed while it was being sent");

  // A socket has metadata but cannot be opened as a file.
  HubFixture g;
  const std::filesystem::path socket_path = g.folder / "sock";
  // Binding alone creates the socket's entry in the folder; nothing has to listen on it.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure is zeroed and the copy stops one byte short, so the path stays terminated even
  // if it is cut.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  FakeConnection phone(*g.hub, "pixel", "Pixel 8");
  // The start succeeds because stat works on a socket and it is no folder. The failure comes later
  // in the sending thread and shows on the card.
  ASSERT_TRUE(send_files_to_phone(g.hub, {socket_path}));
  card = final_card(g);
  ::close(listener);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->subtitle, "Couldn't read sock: No such device or address");
  EXPECT_FALSE(phone.next_piece(50ms)) << "nothing is announced for a file that cannot be opened";
}

} // namespace
} // namespace pivra
