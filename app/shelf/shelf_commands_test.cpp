/*
 * Calls the shelf commands by name, as the page would, with real files in a temporary folder and
 * fakes for the shell, the opener and the clipboard. Replies are flattened to text and compared
 * whole, so wording and JSON form are both pinned. The drag tests also play the platform: they
 * pump the shell until a drag appears, then end it by hand.
 */
#include "app/shelf/shelf_commands.h"

#include <gtest/gtest.h>

#include "app/shelf/shelf_drag_out.h"
#include "app/shelf/shelf_test_support.h"
#include "app/shelf/uri_list.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// An island whose shelf holds a file, a folder and a file that is gone.
struct Shelved : test::ShelfIsland {
  fs::path file = folder / "files" / "a b.txt";
  fs::path dir = folder / "files" / "dir";
  // Never created, so this entry is missing from the start.
  fs::path gone = folder / "files" / "gone.txt";

  Shelved() {
    write_test_file(file, "12345");
    fs::create_directories(dir);
    EXPECT_TRUE(state->shelf->add({file, dir, gone}, 0x10));  // ids f100, f101, f102
    // Delivers the event caused by the add above and drops it, so that a test sees only the events
    // of its own commands.
    fake.shell->run_pending();
    fake.shell->deliveries.clear();
  }
  std::string text(const CommandResult& reply) { return reply ? reply.value().json : "error: " + reply.error().sentence; }
};

std::string error(std::string_view sentence) { return "error: " + std::string(sentence); }

TEST(ShelfCommands, ListAndChangeTheShelf) {
  Shelved s;
  const std::string view = shelf_view_to_json(shelf_view_list(s.state->shelf->entries()));
  EXPECT_EQ(s.text(s.call("get_shelf")), view);
  // A folder has no size but is not missing; a gone file has no size and is.
  EXPECT_NE(view.find(R"("folder":true,"size":null,"missing":false)"), std::string::npos);
  EXPECT_NE(view.find(R"("name":"gone.txt","folder":false,"size":null,"missing":true)"), std::string::npos);

  EXPECT_EQ(s.text(s.call("shelf_remove", Json{{"id", "nothing"}})), "null");
  // Removing an unknown id succeeds but changes nothing, so no event goes out.
  EXPECT_TRUE(s.delivered("shelf").empty());
  EXPECT_EQ(s.text(s.call("shelf_remove", Json{{"id", "f101"}})), "null");
  EXPECT_EQ(s.shelf_paths(), (std::vector<std::string>{s.file.string(), s.gone.string()}));
  // Exactly one event for the removal, carrying the list as it is afterwards.
  EXPECT_EQ(s.delivered("shelf"), std::vector<std::string>{shelf_view_to_json(shelf_view_list(s.state->shelf->entries()))});
  EXPECT_EQ(s.text(s.call("shelf_clear")), "null");
  // The removal's event is still in the list, hence back().
  EXPECT_EQ(s.delivered("shelf").back(), "[]");
  EXPECT_EQ(read_test_file(s.folder / "shelf.json"), "[]");

  // Without an id the call is refused by name of the command and the key.
  EXPECT_EQ(s.text(s.call("shelf_remove")), error(argument_refusal("shelf_remove", "id", "missing required key")));
}

TEST(ShelfCommands, CopyPutsTheFileOnTheClipboardForAPasteThatCopies) {
  Shelved s;
  struct Case {
    const char* id;
    std::string reply;
    std::optional<fs::path> offered;
  };
  // A folder is copied like a file. The two failures differ: f102 is on the shelf but its file is
  // gone, while f999 has no entry at all.
  const Case cases[] = {
      {"f100", "null", s.file},
      {"f101", "null", s.dir},
      {"f102", error("the file was moved or deleted"), std::nullopt},
      {"f999", error("that item is no longer on the shelf"), std::nullopt},
  };
  for (const Case& c : cases) {
    // A failed copy must leave the clipboard alone, which an unchanged number of offers shows.
    const auto offers_before = s.clipboard->offers().size();
    EXPECT_EQ(s.text(s.call("shelf_copy", Json{{"id", c.id}})), c.reply) << c.id;
    if (!c.offered) {
      EXPECT_EQ(s.clipboard->offers().size(), offers_before) << c.id;
      continue;
    }
    // The same URI appears in both forms: the URI list ends its line with CR LF, the file
    // managers' form starts with "copy" and has no line end after the URI.
    const std::string uri = file_uri(*c.offered);
    EXPECT_EQ(s.clipboard->entries(), (std::vector<ClipboardEntry>{{"text/uri-list", uri + "\r\n"},
                                                                   {"x-special/gnome-copied-files", "copy\n" + uri}}))
        << c.id;
  }
  s.clipboard->set_busy(true);
  // The clipboard's own error reaches the page unchanged.
  EXPECT_EQ(s.text(s.call("shelf_copy", Json{{"id", "f100"}})), error(FakeClipboard::busy_error));
}

TEST(ShelfCommands, OpenAndRevealGoToTheOpener) {
  Shelved s;
  EXPECT_EQ(s.text(s.call("shelf_open", Json{{"id", "f100"}})), "null");
  EXPECT_EQ(s.fake.opener->opened, std::vector<std::string>{s.file.string()});
  EXPECT_EQ(s.text(s.call("shelf_reveal", Json{{"id", "f101"}})), "null");
  // Revealing passes the resolved path, whereas opening above passed the path as the shelf holds
  // it.
  EXPECT_EQ(s.fake.opener->revealed, std::vector<fs::path>{fs::canonical(s.dir)});
  EXPECT_EQ(s.text(s.call("shelf_open", Json{{"id", "f9"}})), error("that item is no longer on the shelf"));
  EXPECT_EQ(s.text(s.call("shelf_reveal", Json{{"id", "f9"}})), error("that item is no longer on the shelf"));
  s.fake.opener->failure = "no program opens it";
  // f102 has an entry, so the gone file gets as far as the opener and the fake's failure is the
  // reply.
  EXPECT_EQ(s.text(s.call("shelf_open", Json{{"id", "f102"}})), error("no program opens it"));
  EXPECT_TRUE(s.text(s.call("shelf_reveal", Json{{"id", "f102"}})).starts_with("error: ")) << "a gone file cannot be shown";
}

TEST(ShelfCommands, DragOutCarriesTheFilesThatStillExistAndTellsHowItEnded) {
  struct Case {
    const char* name;
    Json ids;
    bool button_held;
    std::optional<FileDragEnd> end;  // how the platform ends the drag
    std::string reply;
    std::vector<std::string> dragged;  // file names
  };
  // In the first case f102 is gone and f999 unknown, so of three ids only "a b.txt" is dragged.
  // The second asks for f101 before f100 and expects the folder first, against the shelf's order.
  const Case cases[] = {
      {"copied", Json{"f102", "f999", "f100"}, true, FileDragEnd::copied, R"("copied")", {"a b.txt"}},
      {"two, in the order asked", Json{"f101", "f100"}, true, FileDragEnd::cancelled, R"("cancelled")", {"dir", "a b.txt"}},
      {"no button held", Json{"f100"}, false, std::nullopt, R"("not-started")", {}},
      {"only gone files", Json{"f102", "f999"}, true, std::nullopt, error("the file was moved or deleted"), {}},
      {"no ids", Json::array(), true, std::nullopt, error("the file was moved or deleted"), {}},
  };
  for (const Case& c : cases) {
    // A new island for each case, so drags and drag state do not carry over.
    Shelved s;
    s.fake.shell->button_held = c.button_held;
    std::optional<CommandResult> reply;
    ASSERT_TRUE(invoke_handler(s.fake.app, s.table, "shelf_drag_out", Json{{"ids", c.ids}}, "island",
                               [&](CommandResult r) { reply = std::move(r); }));
    // The files are looked up on another thread, so the test pumps until either a drag has begun
    // or an answer has come without one.
    ASSERT_TRUE(s.run_until([&] { return reply.has_value() || !s.fake.shell->drags.empty(); })) << c.name;
    if (c.end) {
      ASSERT_EQ(s.fake.shell->drags.size(), 1u) << c.name;
      const auto& drag = s.fake.shell->drags[0];
      std::vector<fs::path> files;
      for (const std::string& name : c.dragged) files.push_back(s.folder / "files" / name);
      EXPECT_EQ(drag.label, "island");
      EXPECT_EQ(drag.targets, (std::vector<DragTarget>{{"text/uri-list", build_uri_list(files), false},
                                                       {"Pivra.ShelfDrag", std::string(4, '\0'), true}}))
          << c.name;
      EXPECT_TRUE(s.state->shelf_drag->dragging());
      EXPECT_FALSE(reply) << c.name << ": no answer while the drag runs";
      // Plays the platform's part. The reply has to arrive within this call, as nothing is pumped
      // before it is checked below.
      drag.ended(*c.end);
      EXPECT_FALSE(s.state->shelf_drag->dragging());
      std::vector<std::string> texts;
      for (const auto& f : files) texts.push_back(f.string());
      // A cancelled drag counts too: just after either ending, the same files are recognised as
      // the shelf's own.
      EXPECT_TRUE(s.state->shelf_drag->is_own_drop(texts)) << c.name;
    } else {
      EXPECT_TRUE(s.fake.shell->drags.empty()) << c.name;
      // A request that starts no drag must not leave the state marked as dragging, or later drops
      // would be refused.
      EXPECT_FALSE(s.state->shelf_drag->dragging());
    }
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(s.text(*reply), c.reply) << c.name;
  }
}

TEST(ShelfCommands, DragOutAnswersEveryTime) {
  Shelved s;
  std::vector<std::string> replies;
  // Sends one request and pumps until its answer is in. With `starts_drag` it waits for the drag
  // instead, since the answer comes only when that ends.
  auto ask = [&](Json args, bool starts_drag = false) {
    std::size_t before = replies.size();
    invoke_handler(s.fake.app, s.table, "shelf_drag_out", std::move(args), "island",
                   [&](CommandResult r) { replies.push_back(s.text(r)); });
    if (starts_drag) return s.run_until([&] { return s.fake.shell->drags.size() == 1; });
    return s.run_until([&] { return replies.size() > before; });
  };
  Json many = Json::array();
  // Alternates a gone file and an unknown id, so 10000 ids yield no path and still just one
  // answer.
  for (int i = 0; i < 10000; ++i) many.push_back(i % 2 ? "f999" : "f102");
  ASSERT_TRUE(ask(Json{{"ids", many}}));
  // A bare string is refused, while Json{"f100"} below is a list of one.
  ASSERT_TRUE(ask(Json{{"ids", "f100"}}));
  ASSERT_TRUE(ask(Json{{"ids", Json{"f100"}}}, true));
  ASSERT_EQ(s.fake.shell->drags.size(), 1u);
  ASSERT_TRUE(ask(Json{{"ids", Json{"f100"}}}));  // while that drag runs
  s.fake.shell->drags[0].ended(FileDragEnd::cancelled);
  s.fake.shell->drag_failure = "the island cannot start a drag";
  ASSERT_TRUE(ask(Json{{"ids", Json{"f100"}}}));
  // Answers stand in order of arrival: the request made during the drag is turned down at once, so
  // its "not-started" comes before the "cancelled" of the earlier request.
  EXPECT_EQ(replies, (std::vector<std::string>{
                         error("the file was moved or deleted"),
                         error(argument_refusal("shelf_drag_out", "ids", "expected a list of strings")),
                         R"("not-started")",
                         R"("cancelled")",
                         error("the island cannot start a drag"),
                     }));
}

} // namespace
} // namespace pivra
