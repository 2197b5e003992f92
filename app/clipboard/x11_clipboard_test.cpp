/*
 * Runs X11Clipboard against real peers on a private X display: xclip, xsel, a Python GTK script
 * and, for the hand-over at exit, TestClipboardManager. The fixture opens the server and one
 * clipboard once, and the cases share both, so what one case leaves behind is still there when the
 * next begins. A helper that starts a peer reads the clipboard's sequence number first, then waits
 * until that number has moved and the new target is listed. Only then does the case read. Cases
 * about silent owners open a second clipboard with shorter limits.
 */
#include "app/clipboard/x11_clipboard.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "app/clipboard/clipboard_targets.h"
#include "app/clipboard/clipboard_text.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Two lowercase digits per byte, the form the GTK peer's JSON takes: "caf\xE9" becomes "636166e9".
// The loop variable is unsigned because a negative char would index before the digits.
std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Repeatable bytes covering the whole range, NUL included. The i / 251 term shifts the pattern
// slowly, so it does not simply repeat after 256 bytes: byte 0 is 0, but byte 256 is 1. A piece
// lost or swapped in a transfer therefore shows up.
std::string sample_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// A clipboard manager as the freedesktop convention has it: owns
// CLIPBOARD_MANAGER; asked for SAVE_TARGETS, it reads the clipboard's text
// and confirms. Runs on its own thread and connection.
class TestClipboardManager {
 public:
  // Ownership is settled before the constructor returns, so a case can check owns() at once. The
  // thread starts last, because serve() uses the connection and the window set up here.
  explicit TestClipboardManager(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    window_ = xcb_generate_id(conn_);
    // The structure mask brings the DestroyNotify that ends serve(). Selection events need no
    // mask: the server sends them to the owner or the requestor regardless.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    manager_ = atom("CLIPBOARD_MANAGER");
    xcb_set_selection_owner(conn_, window_, manager_, XCB_CURRENT_TIME);
    // The server takes requests of different connections in any order: only
    // an answer on ours shows other programs that we own the selection now.
    auto* owner = xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, manager_), nullptr);
    owns_ = owner != nullptr && owner->owner == window_;
    std::free(owner);
    thread_ = std::thread([this] { serve(); });
  }
  // Destroying the window is the stop signal: its DestroyNotify wakes the thread blocked in
  // xcb_wait_for_event. Without the flush the request could stay in the local buffer and the join
  // would hang. The connection closes only after the join, as the thread still uses it.
  ~TestClipboardManager() {
    xcb_destroy_window(conn_, window_);
    xcb_flush(conn_);
    thread_.join();
    xcb_disconnect(conn_);
  }
  bool owns() const { return owns_; }
  // Returns a copy made under the lock, since serve() writes the string on another thread.
  std::string saved() {
    std::lock_guard lock(lock_);
    return saved_;
  }

 private:
  // A round trip to the server. The 0 asks for the atom to be created if no program has named it
  // yet.
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
  }
  // A save takes two events. SAVE_TARGETS makes the manager ask for the clipboard's text, and the
  // SelectionNotify that follows says whether the text has arrived. Only then is the first
  // requestor answered, from the copy kept in request_.
  void serve() {
    const xcb_atom_t save_targets = atom("SAVE_TARGETS"), clipboard = atom("CLIPBOARD"), utf8 = atom("UTF8_STRING"),
                     into = atom("SAVED");
    while (xcb_generic_event_t* event = xcb_wait_for_event(conn_)) {
      // The top bit marks events sent by another client. The owner's SelectionNotify comes that
      // way, as 0x9F, and must be masked to 0x1F to match.
      const std::uint8_t type = event->response_type & 0x7F;
      // Type 0 is an X error, which ends the loop just as the destroyed window does.
      if (type == XCB_DESTROY_NOTIFY || type == 0) {
        std::free(event);
        break;
      }
      if (type == XCB_SELECTION_REQUEST) {
        // Copied out because the event is freed at the end of this round, while the answer is
        // written in a later one.
        request_ = *reinterpret_cast<xcb_selection_request_event_t*>(event);
        if (request_.target == save_targets) {
          xcb_convert_selection(conn_, window_, clipboard, utf8, into, XCB_CURRENT_TIME);
          xcb_flush(conn_);
        }
      } else if (type == XCB_SELECTION_NOTIFY) {
        const auto& notice = *reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // A property of none means that the owner refused the conversion. Otherwise the text is
        // read and the property deleted in one request; the length counts 4-byte units, so 1 << 20
        // allows 4 MiB.
        auto* reply = notice.property == XCB_NONE
                          ? nullptr
                          : xcb_get_property_reply(conn_, xcb_get_property(conn_, 1, window_, into, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        const bool got = reply != nullptr;
        if (got) {
          // Stored before the confirmation goes out, so whoever has seen the confirmation finds
          // the text in saved().
          std::lock_guard lock(lock_);
          saved_.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        }
        std::free(reply);
        xcb_selection_notify_event_t done{};
        done.response_type = XCB_SELECTION_NOTIFY;
        done.time = request_.time;
        done.requestor = request_.requestor;
        done.selection = request_.selection;
        done.target = request_.target;
        // The requestor learns the outcome from this field: its own property for success, none for
        // failure.
        done.property = got ? request_.property : static_cast<xcb_atom_t>(XCB_NONE);
        // With an empty event mask the server delivers the event to the client that created the
        // requestor window.
        xcb_send_event(conn_, 0, request_.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&done));
        xcb_flush(conn_);
      }
      std::free(event);
    }
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t manager_ = XCB_NONE;
  // Written before the thread starts and not changed afterwards, so it is read without the lock.
  bool owns_ = false;
  // Used by the serving thread alone; it links the SAVE_TARGETS request to its later answer.
  xcb_selection_request_event_t request_{};
  // Guards saved_, the one field both threads use while the manager serves.
  std::mutex lock_;
  std::string saved_;
  std::thread thread_;
};

// One private display and one clipboard for the whole program; every case
// starts its own peer, which takes the clipboard from the one before.
class X11ClipboardPeers : public ::testing::Test {
 protected:
  // The server comes first because the clipboard needs its display name. If opening fails,
  // clipboard_ stays null, which the teardown can still delete.
  static void SetUpTestSuite() {
    server_ = new test::XServer(test::XServer::Options{640, 480, false});
    // Peers on a busy machine may take a while to answer (a GTK peer copies a large offer for each
    // request): a generous limit. Owners that never answer are read with a short one of their own.
    auto opened = X11Clipboard::open({server_->display(), 30s, 30s, 64 * 1024});
    ASSERT_TRUE(opened) << opened.error().message;
    clipboard_ = new std::shared_ptr<X11Clipboard>(std::move(*opened));
  }
  // The clipboard goes before the server, so that it closes its connection while the display still
  // exists.
  static void TearDownTestSuite() {
    delete clipboard_;
    delete server_;
  }

  static X11Clipboard& clipboard() { return **clipboard_; }
  static test::EnvChanges env() { return server_->env(); }
  static const std::string& display() { return server_->display(); }

  // Waits until the new owner's change is noticed and it offers `target`
  // (the owner before it may leave the clipboard empty first).
  static void wait_for_owner(std::uint64_t before, const std::string& target) {
    // The sequence check rules out the previous owner, which may have offered the same target. A
    // timeout is recorded as a fatal failure but returns only from this helper, so the calling
    // case carries on.
    ASSERT_TRUE(test::wait_until([&] {
      if (clipboard().sequence() <= before) return false;
      const auto targets = clipboard().targets();
      return targets && std::find(targets->begin(), targets->end(), target) != targets->end();
    })) << "the new owner did not show";
  }

  // xclip owning the clipboard with `bytes` under `target`, in the foreground.
  static std::unique_ptr<test::ChildProcess> xclip_owner(const std::string& bytes, const std::string& target) {
    // Must be read before the child starts. Read later, it could already count the new owner, and
    // the wait would look for a further change that never comes.
    const std::uint64_t before = clipboard().sequence();
    auto child = std::make_unique<test::ChildProcess>(
        "/usr/bin/xclip", std::vector<std::string>{"-quiet", "-selection", "clipboard", "-t", target, "-i"}, env());
    child->write_stdin(bytes);
    // End of input: xclip takes the clipboard only once it has read everything. The caller must
    // keep the returned child, since the offer ends with the process.
    child->close_stdin();
    wait_for_owner(before, target);
    return child;
  }

  // The GTK peer owning the clipboard with `entries_json`.
  static std::unique_ptr<test::ChildProcess> gtk_owner(const std::string& entries_json,
                                                       const std::string& mode = "serve") {
    // Skips the 11 characters of the key to reach the first target's name, which is cut at its
    // closing quote below: [{"target": "image/png", ... gives image/png. Entries must therefore be
    // spelled with exactly one space after the colon.
    const std::string first = entries_json.substr(entries_json.find("\"target\": \"") + 11);
    const std::uint64_t before = clipboard().sequence();
    auto child = std::make_unique<test::ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{std::string(PIVRA_SOURCE_DIR) + "/app/clipboard/testdata/clipboard_peer.py", mode},
        env());
    child->write_stdin(entries_json);
    child->close_stdin();
    const auto line = child->read_stdout_line(30s);
    // A peer that fails to start shows here as "(nothing)" instead of only as a timeout in the
    // wait. The target must be listed in the silent and wrongtype modes too, or that wait fails.
    EXPECT_EQ(line.value_or("(nothing)"), "ready");
    wait_for_owner(before, first.substr(0, first.find('"')));
    return child;
  }

  // Runs a tool on the private display and returns its output. The exit code is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  static std::string read_with(const std::vector<std::string>& argv) {
    const auto done = test::run_tool(argv, env());
    EXPECT_EQ(done.exit_code, 0) << done.err;
    return done.out;
  }

 private:
  // Plain pointers, so that the teardown decides when the two end and in what order, rather than
  // static destruction.
  static test::XServer* server_;
  static std::shared_ptr<X11Clipboard>* clipboard_;
};

test::XServer* X11ClipboardPeers::server_ = nullptr;
std::shared_ptr<X11Clipboard>* X11ClipboardPeers::clipboard_ = nullptr;

TEST_F(X11ClipboardPeers, ReadsTextThatXclipOffers) {
  // The emoji is four bytes in UTF-8 but two units in UTF-16. With one unit less than the cap
  // before it, the cut falls between its halves, and the half that remains is expected as U+FFFD,
  // the bytes EF BF BD.
  const std::string pair_at_cut = std::string(kClipboardTextUnits - 1, 'a') + "\xF0\x9F\x98\x80" + "tail";
  // The cap counts UTF-16 units, so 3 MiB of 'z' comes back as kClipboardTextUnits characters,
  // while 20,001 characters pass whole. The text with a NUL gives its length, 12, because a plain
  // literal would stop at "before". "a\xFF" is split from "b" because b would be read as another
  // hex digit.
  struct Case {
    const char* name;
    std::string copied;
    std::string expected;
  } cases[] = {
      {"line breaks kept", "one\r\ntwo\n", "one\r\ntwo\n"},
      {"ends at a NUL", std::string("before\0after", 12), "before"},
      {"invalid UTF-8", "a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"white space only", " \t\r\n ", " \t\r\n "},
      {"20,000 characters", std::string(20000, 'x'), std::string(20000, 'x')},
      {"20,001 characters", std::string(20001, 'y'), std::string(20001, 'y')},
      {"3 MiB through INCR", std::string(3 * 1024 * 1024, 'z'), std::string(kClipboardTextUnits, 'z')},
      {"a pair split by the cut", pair_at_cut, std::string(kClipboardTextUnits - 1, 'a') + "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    auto owner = xclip_owner(c.copied, "UTF8_STRING");
    const auto text = read_clipboard_text(clipboard());
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(text->size(), c.expected.size()) << c.name;
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text; the sizes
    // above give the first hint.
    EXPECT_TRUE(*text == c.expected) << c.name;
  }
}

TEST_F(X11ClipboardPeers, HonoursTheMarkersOfOtherPrograms) {
  const std::string text = R"({"target": "UTF8_STRING", "hex": ")" + hex("hunter2") + R"("})";
  // Puts the marker after the text entry. The text stays first because gtk_owner waits for the
  // first target it finds.
  auto marked = [&](std::string_view target, std::string_view bytes) {
    return "[" + text + R"(, {"target": ")" + std::string(target) + R"(", "hex": ")" + hex(bytes) + R"("}])";
  };
  // An expected nullopt means that the text is withheld although the peer offers it. For the
  // history flag only the four bytes 01 00 00 00 let it through: a shorter value hides the text
  // just as four zero bytes do. The last row turns the Latin-1 byte E9 into the UTF-8 pair C3 A9.
  struct Case {
    const char* name;
    std::string entries;
    std::optional<std::string> expected;
  } cases[] = {
      {"plain text", "[" + text + "]", "hunter2"},
      {"password manager", marked(kPasswordManagerHint, "secret"), std::nullopt},
      {"excluded from monitoring", marked(kExcludeFromMonitoring, ""), std::nullopt},
      {"viewer ignore", marked(kViewerIgnore, ""), std::nullopt},
      {"history flag of 0 bytes", marked(kCanIncludeInHistory, ""), std::nullopt},
      {"history flag of 1 byte", marked(kCanIncludeInHistory, std::string("\x01", 1)), std::nullopt},
      {"history flag of 2 bytes", marked(kCanIncludeInHistory, std::string("\x01\x00", 2)), std::nullopt},
      {"history flag 0", marked(kCanIncludeInHistory, std::string(4, '\0')), std::nullopt},
      {"history flag 1", marked(kCanIncludeInHistory, std::string("\x01\x00\x00\x00", 4)), "hunter2"},
      {"only an image", R"([{"target": "image/png", "hex": "89504e47"}])", std::nullopt},
      {"utf-8 plain text only", R"([{"target": "text/plain;charset=utf-8", "hex": ")" + hex("plain") + R"("}])", "plain"},
      {"Latin-1 only", R"([{"target": "STRING", "hex": ")" + hex("caf\xE9") + R"("}])", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    auto owner = gtk_owner(c.entries);
    EXPECT_EQ(read_clipboard_text(clipboard()), c.expected) << c.name;
  }
}

TEST_F(X11ClipboardPeers, ReadsEachOfSeveralTargetsByteForByte) {
  const std::string png = sample_bytes(300 * 1024);  // above GTK's piece size: INCR
  const std::string uris = "file:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n";
  auto owner = gtk_owner(R"([{"target": "image/png", "hex": ")" + hex(png) + R"("}, {"target": "text/uri-list", "hex": ")" +
                         hex(uris) + R"("}, {"target": "UTF8_STRING", "hex": ")" + hex("name") + R"("}])");
  const auto targets = clipboard().targets();
  ASSERT_TRUE(targets);
  // Looks for each target separately, so the order in which the peer lists them does not matter.
  for (const char* target : {"image/png", "text/uri-list", "UTF8_STRING"}) {
    EXPECT_NE(std::find(targets->begin(), targets->end(), target), targets->end()) << target;
  }
  // An empty optional compares unequal to a string, so this one check covers both a failed read
  // and wrong bytes.
  EXPECT_TRUE(clipboard().read(kPngTarget) == png);
  EXPECT_EQ(clipboard().read(kUriListTarget), uris);
  EXPECT_EQ(clipboard().read("image/bmp"), std::nullopt) << "not offered";
  EXPECT_EQ(clipboard().read(kPngTarget, ReadLimit{1000, OverLimit::refuse}), std::nullopt) << "over a refusing limit";
  // The picture has 307,200 bytes. Under the same limit of 1000, refuse gives nothing while cut
  // gives the first 1000 bytes.
  EXPECT_TRUE(clipboard().read(kPngTarget, ReadLimit{1000, OverLimit::cut}) == png.substr(0, 1000));
  EXPECT_TRUE(clipboard().read(kPngTarget) == png) << "abandoned transfers do not disturb the next read";
}

// Owners that never answer or answer wrongly cost one reply limit at most.
TEST_F(X11ClipboardPeers, HostileOwnersGiveNothingWithinTheLimit) {
  const std::string entries = R"([{"target": "UTF8_STRING", "hex": ")" + hex("text") + R"("}])";
  // A second clipboard on the same display with a 2 s limit. The peers are still started and
  // awaited through the shared one, whose 30 s would make each silent read slow.
  auto impatient = X11Clipboard::open({display(), 2000ms, 5000ms, 64 * 1024});
  ASSERT_TRUE(impatient) << impatient.error().message;
  for (const char* mode : {"silent", "wrongtype"}) {
    auto owner = gtk_owner(entries, mode);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read_clipboard_text(**impatient), std::nullopt) << mode;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << mode;
  }
  // 5,000,000 repeats of 10 bytes make 50 MB, far above the 10 MiB limit of the refusing read. The
  // text reads that follow cut instead, so the same owner gives them a full cap of text.
  auto huge = gtk_owner(R"([{"target": "UTF8_STRING", "repeat": "0123456789", "count": 5000000}])");
  EXPECT_EQ(clipboard().read(kTextTarget, ReadLimit{10 * 1024 * 1024, OverLimit::refuse}), std::nullopt)
      << "50 MB refused from the announced size";
  const auto text = read_clipboard_text(clipboard());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), kClipboardTextUnits) << "text stops at the cap";
  const auto again = read_clipboard_text(clipboard());
  ASSERT_TRUE(again) << "the next read is not disturbed";
  EXPECT_EQ(again->size(), kClipboardTextUnits);
}

// Reads that wait behind one a silent owner holds end at their own limit
// too (not one limit after another), each counted as unanswered; beyond a
// few waiting, a read ends at once.
TEST_F(X11ClipboardPeers, ReadsWaitingBehindASilentOwnerEndWithinTheirLimitAndAreCounted) {
  auto impatient = X11Clipboard::open({display(), 2000ms, 5000ms, 64 * 1024});
  ASSERT_TRUE(impatient) << impatient.error().message;
  auto owner = gtk_owner(R"([{"target": "UTF8_STRING", "hex": ")" + hex("text") + R"("}])", "silent");
  // The wait for the owner may have left reads of its own behind, so the case compares differences
  // and not totals.
  const std::uint64_t before = (*impatient)->unanswered_reads();
  std::atomic<int> nothing{0};
  const auto started = std::chrono::steady_clock::now();
  {
    // The inner block joins the readers: a jthread joins when it is destroyed. After the brace the
    // elapsed time and the count are final.
    std::vector<std::jthread> readers;
    for (int i = 0; i < 20; ++i) {
      readers.emplace_back([&] {
        if (!(*impatient)->read(kTextTarget)) ++nothing;
      });
    }
  }
  // One after another they would take 40 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_EQ(nothing.load(), 20);
  // Covers the reads that were turned away at once as well as those that waited: 20 calls, 20
  // counted.
  EXPECT_EQ((*impatient)->unanswered_reads() - before, 20u);
}

TEST_F(X11ClipboardPeers, OtherProgramsReadWhatWeOffer) {
  struct Case {
    const char* name;
    std::string text;
  } texts[] = {
      {"short text", "h\xC3\xA9llo\nworld"},
      {"empty", ""},
      {"3 MiB through INCR", std::string(3 * 1024 * 1024, 'q')},
  };
  // The empty text is a real offer too: both tools must succeed and print nothing.
  for (const Case& c : texts) {
    ASSERT_TRUE(set_clipboard_text(clipboard(), c.text)) << c.name;
    EXPECT_TRUE(read_with({"xclip", "-selection", "clipboard", "-o"}) == c.text) << c.name << " by xclip";
    EXPECT_TRUE(read_with({"xsel", "--clipboard", "--output"}) == c.text) << c.name << " by xsel";
  }
  const std::string png = sample_bytes(700 * 1024);
  const std::string bmp = "BM" + sample_bytes(5000);
  // Two entries claim image/png and the first one counts, so the read below must return the
  // picture and not the short text.
  ASSERT_TRUE(clipboard().offer({{"image/png", png}, {"image/bmp", bmp}, {"image/png", "repeated target ignored"}}));
  EXPECT_TRUE(read_with({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}) == png);
  EXPECT_TRUE(read_with({"xclip", "-selection", "clipboard", "-o", "-t", "image/bmp"}) == bmp);
  const std::string listed = read_with({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"});
  EXPECT_NE(listed.find("image/bmp"), std::string::npos) << listed;
  EXPECT_TRUE(clipboard().read(kBmpTarget) == bmp) << "our own offer read back through the server";
}

TEST_F(X11ClipboardPeers, CountsOwnerChangesAndLosesTheOfferToAnotherOwner) {
  // Taken before our own offer, so that the wait below sees the offer itself as a change of owner.
  const std::uint64_t before = clipboard().sequence();
  ASSERT_TRUE(set_clipboard_text(clipboard(), "ours"));
  wait_for_owner(before, "UTF8_STRING");
  auto owner = xclip_owner("theirs", "UTF8_STRING");
  EXPECT_EQ(read_clipboard_text(clipboard()), "theirs");
  owner.reset();  // the owner leaves: the clipboard is empty
  // The server notices the ended process in its own time, so the empty clipboard is waited for
  // instead of read at once.
  ASSERT_TRUE(test::wait_until([&] { return !clipboard().targets().has_value(); }));
  EXPECT_EQ(read_clipboard_text(clipboard()), std::nullopt);
  EXPECT_FALSE(clipboard().hand_over_to_manager()) << "nothing of ours to hand over";
}

TEST_F(X11ClipboardPeers, HandsOurOfferToAClipboardManagerAtExit) {
  ASSERT_TRUE(set_clipboard_text(clipboard(), "keep me"));
  // A failed hand-over must leave the offer in place: the text is not set again before the second
  // try below.
  EXPECT_FALSE(clipboard().hand_over_to_manager()) << "no manager runs";
  TestClipboardManager manager(display());
  // Checked first, because without the selection the hand-over would fail for a reason that has
  // nothing to do with the clipboard.
  ASSERT_TRUE(manager.owns());
  ASSERT_TRUE(clipboard().hand_over_to_manager());
  EXPECT_EQ(manager.saved(), "keep me");
}

// Uses no fixture, since it needs no server: nothing is expected to listen on that display number.
// The whole message is compared, so rewording it breaks this case.
TEST(X11ClipboardOpen, FailsWithOneSentenceWithoutADisplay) {
  auto opened = X11Clipboard::open({":97531", 1000ms, 5000ms, 64 * 1024});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "the clipboard is not available: cannot open the X display");
}

} // namespace
} // namespace pivra
