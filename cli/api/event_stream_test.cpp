/*
 * Tests the path from raw bytes to the end of a wait without a socket: a scripted byte source
 * takes the place of the connection, and the real LineReader, event reader, card rule and channel
 * run on top of it. The helpers leave that path at different heights: all_lines at the lines,
 * read_all at the announcements, run_reader at the final WaitResult. The scripted cases read on
 * the test's own thread, so their results do not depend on timing; only the channel test and the
 * last test involve a second thread.
 */
#include "cli/api/event_stream.h"

#include <deque>
#include <thread>

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

using namespace std::chrono_literals;

// A stream played from pieces, as a socket may hand them over; an optional
// failure after the last piece instead of a clean end.
class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::vector<std::string> pieces, std::optional<std::string> failure)
      : pieces_(pieces.begin(), pieces.end()), failure_(std::move(failure)) {}

  // Gives bytes from at most one piece per call and keeps the rest of a piece larger than `size`
  // for the next call. The failure, or the zero of a clean end, comes only once the pieces are
  // used up. An empty piece would also return zero and look like the end, so scripts must not
  // contain one.
  Result<std::size_t, Error> read(char* buffer, std::size_t size) override {
    if (pieces_.empty()) {
      if (failure_) return Error{*failure_};
      return std::size_t{0};
    }
    std::string& front = pieces_.front();
    const std::size_t n = std::min(size, front.size());
    front.copy(buffer, n);
    front.erase(0, n);
    if (front.empty()) pieces_.pop_front();
    return n;
  }

 private:
  std::deque<std::string> pieces_;
  std::optional<std::string> failure_;
};

LineReader scripted(std::vector<std::string> pieces, std::optional<std::string> failure = std::nullopt) {
  return LineReader(std::make_unique<ScriptedSource>(std::move(pieces), std::move(failure)));
}

// Collects lines until the first failure or the clean end. `failure` is written only on a failure,
// so after a clean end it keeps its old value.
std::vector<std::string> all_lines(LineReader reader, std::string* failure = nullptr) {
  std::vector<std::string> lines;
  for (;;) {
    auto line = reader.next_line();
    if (!line) {
      if (failure) *failure = line.error().message;
      return lines;
    }
    if (!*line) return lines;
    lines.push_back(**line);
  }
}

TEST(LineReader, LineEndsPiecesAndTheLastLine) {
  // A CR right before the LF belongs to the line end, an empty line is kept, and the last line
  // counts without an LF.
  EXPECT_EQ(all_lines(scripted({"a\r\nb\n\nc"})), (std::vector<std::string>{"a", "b", "", "c"}));
  // The cuts fall inside a word and between CR and LF, so neither may rely on arriving in one
  // read.
  EXPECT_EQ(all_lines(scripted({"da", "ta: 1\r", "\nx\n"})), (std::vector<std::string>{"data: 1", "x"}));
  // Only one CR is taken off: of the two before the LF, the first stays in the line.
  EXPECT_EQ(all_lines(scripted({"only\r\r\n"})), (std::vector<std::string>{"only\r"}));
  EXPECT_TRUE(all_lines(scripted({})).empty());
  // A line longer than the buffer is assembled whole.
  const std::string long_line(3 * LineReader::kBufferSize + 5, 'x');
  EXPECT_EQ(all_lines(scripted({long_line + "\nend\n"})), (std::vector<std::string>{long_line, "end"}));
}

TEST(LineReader, FailuresEndTheLines) {
  std::string failure;
  // The unfinished "b" is not handed over: only a clean end turns the remaining bytes into a line.
  EXPECT_EQ(all_lines(scripted({"a\nb"}, "connection reset"), &failure), (std::vector<std::string>{"a"}));
  EXPECT_EQ(failure, "connection reset");
  // The line before the bad bytes still arrives; "later" does not, as all_lines stops at the
  // error.
  EXPECT_EQ(all_lines(scripted({"ok\n\xff\xfe\nlater\n"}), &failure), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(failure, "the stream sent a line that is not valid UTF-8");
}

TEST(EventData, OnlyDataLines) {
  EXPECT_EQ(event_data_of("data: {}"), "{}");
  EXPECT_EQ(event_data_of("data:{}"), "{}");
  EXPECT_EQ(event_data_of("data:   {}  "), "{}");
  // A bare "data:" is a data line with empty text, not nullopt. It is dropped later, when the
  // empty text fails to parse as JSON.
  EXPECT_EQ(event_data_of("data:"), "");
  EXPECT_EQ(event_data_of(": keep-alive"), std::nullopt);
  EXPECT_EQ(event_data_of("event: activity.removed"), std::nullopt);
  // The prefix must match byte for byte: a capital D, or a missing colon as in the next case,
  // makes it some other line.
  EXPECT_EQ(event_data_of("Data: {}"), std::nullopt);
  EXPECT_EQ(event_data_of("data {}"), std::nullopt);
  EXPECT_EQ(event_data_of(""), std::nullopt);
}

// Carries the id "card", the one run_reader watches, so an update built from it reaches the rule
// and is not merely filtered out as another card's.
const std::string kActivity =
    R"({"id":"card","source":"cli","title":"T","template":"status","state":"active","priority":"normal","created_at":1,"updated_at":2})";

// The arguments are pasted in unescaped, here and in pressed, so they must not contain quotes or
// backslashes.
std::string removed(const std::string& id, const std::string& reason) {
  return R"({"type":"activity.removed","id":")" + id + R"(","reason":")" + reason + R"("})";
}
// Leaves out "revision", the one field of a press that may be missing.
std::string pressed(const std::string& id, const std::string& action) {
  return R"({"type":"action.invoked","activity_id":")" + id + R"(","action_id":")" + action + R"(","source":"cli"})";
}

// The kinds of announcement the reader hands over, in order, until the
// `stop_after`-th; and how the read ended ("" for a clean end).
struct Handed {
  std::vector<std::size_t> kinds;
  std::string failure;
  bool operator==(const Handed&) const = default;
};

// With `stop_after` at 0 the callback never stops: the count is at least 1 when it is compared.
// With 2 it stops right after the second announcement has been recorded.
Handed read_all(std::vector<std::string> pieces, std::optional<std::string> failure = std::nullopt,
                std::size_t stop_after = 0) {
  Handed handed;
  LineReader stream = scripted(std::move(pieces), std::move(failure));
  const Status read = read_event_stream(stream, [&](ServerEvent& event) {
    handed.kinds.push_back(event.index());
    return handed.kinds.size() == stop_after ? EventStep::stop : EventStep::go_on;
  });
  if (!read) handed.failure = read.error().message;
  return handed;
}

TEST(ReadEventStream, HandsOverAnnouncementsUntilStoppedEndedOrBroken) {
  // The positions of the alternatives inside ServerEvent, as index() reports them; reordering the
  // variant means changing these numbers.
  const std::size_t update = 0, removal = 1, press = 2;
  const std::string update_line = R"(data: {"type":"activity.updated","activity":)" + kActivity + "}\n";
  // Keep-alive, blank, "event:" and broken JSON lines stand between the three announcements, so
  // the expected list shows that skipping them loses nothing and keeps the order.
  const std::vector<std::string> mixed = {": keep-alive\n\nevent: activity.updated\n", update_line,
                                          "data: {nope\ndata: " + removed("other", "expired") + "\n",
                                          "data: " + pressed("card", "allow") + "\n"};
  EXPECT_EQ(read_all(mixed), (Handed{{update, removal, press}, ""}));
  EXPECT_EQ(read_all(mixed, std::nullopt, 2), (Handed{{update, removal}, ""}));
  EXPECT_EQ(read_all(mixed, "connection reset"), (Handed{{update, removal, press}, "connection reset"}));
  // Broken JSON was skipped above, but bad UTF-8 ends the read: the second update is not counted.
  EXPECT_EQ(read_all({update_line, "data: \xff\n", update_line}),
            (Handed{{update}, "the stream sent a line that is not valid UTF-8"}));
  // A reader that stopped reads no further: a later failure is not its concern.
  EXPECT_EQ(read_all({update_line}, "connection reset", 1), (Handed{{update}, ""}));
}

WaitResult run_reader(std::vector<std::string> pieces, std::optional<std::string> failure = std::nullopt) {
  auto [sender, receiver] = make_outcome_channel();
  follow_card("card", scripted(std::move(pieces), std::move(failure)), card_outcome, std::move(sender));
  // follow_card has already returned, so the outcome is in the channel or the sender is gone. A
  // deadline of now is therefore enough, and no case can hang.
  return receiver.wait_until(std::chrono::steady_clock::now());
}

TEST(ReadEventStream, ScriptedStreams) {
  // `closed` is a stream that ended undecided, `gone` a card whose removal ended the wait without
  // an answer.
  const WaitResult closed{WaitEnd::closed, {}};
  const WaitResult gone{WaitEnd::removed, {}};
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    WaitResult expected;
  } cases[] = {
      {"press with a space and LF", {"event: action.invoked\ndata: " + pressed("card", "allow") + "\n\n"},
       {WaitEnd::pressed, "allow"}},
      {"press without a space and CRLF", {"data:" + pressed("card", "deny") + "\r\n\r\n"}, {WaitEnd::pressed, "deny"}},
      {"split across reads", {"da", "ta: " + pressed("card", "a").substr(0, 10), pressed("card", "a").substr(10) + "\n"},
       {WaitEnd::pressed, "a"}},
      {"removal dismissed is skipped", {"data: " + removed("card", "dismissed") + "\n"}, closed},
      {"removal expired ends", {"data: " + removed("card", "expired") + "\n"}, gone},
      {"removal evicted ends", {"data: " + removed("card", "evicted") + "\n"}, gone},
      {"removal deleted ends", {"data: " + removed("card", "deleted") + "\n"}, gone},
      {"other cards and updates leave it waiting",
       {"data: " + pressed("other", "allow") + "\n", "data: " + removed("other", "deleted") + "\n",
        R"(data: {"type":"activity.updated","activity":)" + kActivity + "}\n"},
       closed},
      {"keep-alives, blank lines, bare data, unknown types, broken JSON",
       {": keep-alive\n\ndata:\ndata: {\"type\":\"activity.moved\",\"id\":\"card\"}\ndata: {nope\nData: " +
            pressed("card", "x") + "\n"},
       closed},
      {"the first matching announcement wins",
       {"data: " + pressed("card", "allow") + "\ndata: " + removed("card", "deleted") + "\n"},
       {WaitEnd::pressed, "allow"}},
      {"a last line without a line feed counts", {"data: " + pressed("card", "allow")}, {WaitEnd::pressed, "allow"}},
      {"ids compare byte for byte", {"data: " + pressed("Card", "allow") + "\n"}, closed},
      {"end of stream", {}, closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_reader(c.pieces), c.expected);
  }
}

TEST(ReadEventStream, ReadFailureAndBadUtf8CloseWithoutOutcome) {
  // The text of the read error does not reach the waiter: follow_card discards the status, and
  // what remains is a closed channel.
  EXPECT_EQ(run_reader({"data: " + removed("other", "deleted") + "\n"}, "connection reset").end, WaitEnd::closed);
  // The press after the bad line would have decided the wait, so a closed channel shows that
  // reading ended before it.
  EXPECT_EQ(run_reader({"data: \xff\n", "data: " + pressed("card", "allow") + "\n"}).end, WaitEnd::closed);
}

TEST(OutcomeChannel, DeadlineClosedAndLateSends) {
  auto [sender, receiver] = make_outcome_channel();
  const auto start = std::chrono::steady_clock::now();
  // Nothing was sent and the sender is still alive, so only the deadline can end this wait. The
  // same receiver is used again below: a timeout does not use it up.
  EXPECT_EQ(receiver.wait_until(start + 20ms).end, WaitEnd::timed_out);
  std::thread later([s = std::move(sender)]() mutable {
    // Gives the main thread time to enter wait() first; the expected result is the same if it does
    // not.
    std::this_thread::sleep_for(10ms);
    s.send(std::string("ok"));
    s.send(std::nullopt);  // only the first counts
  });
  EXPECT_EQ(receiver.wait(), (WaitResult{WaitEnd::pressed, "ok"}));
  later.join();

  auto [dropped, waiting] = make_outcome_channel();
  { OutcomeSender gone = std::move(dropped); }
  // The sender died at the end of its block without sending, which is what lets this wait without
  // a deadline return.
  EXPECT_EQ(waiting.wait().end, WaitEnd::closed);

  // A sender outliving its receiver sends into nothing.
  auto channel = make_outcome_channel();
  OutcomeSender orphan = std::move(channel.first);
  { OutcomeReceiver r = std::move(channel.second); }
  // No expectation follows: the test passes if this call simply returns.
  orphan.send(std::string("ignored"));
}

TEST(StartEventReader, DetachedThreadDeliversTheOutcome) {
  OutcomeReceiver receiver = start_event_reader("card", scripted({"data: " + pressed("card", "allow") + "\n"}), card_outcome);
  // The outcome comes from another thread here, so the deadline has to leave it time. The 5 s are
  // an upper bound; the wait ends as soon as the outcome arrives.
  EXPECT_EQ(receiver.wait_until(std::chrono::steady_clock::now() + 5s), (WaitResult{WaitEnd::pressed, "allow"}));
}

} // namespace
} // namespace pivra::cli
