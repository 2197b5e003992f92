/*
 * Runs the commands through the dispatcher against a fake application and checks both the replies
 * and the events sent to a page. The fixture loads the records, registers the commands and starts
 * the notes. call() then pumps the fake shell until a reply arrives, and delivered() collects the
 * payloads so far. The single test is one sequence in which later counts depend on the earlier
 * calls.
 */
#include "app/notes/notes_commands.h"

#include <gtest/gtest.h>

#include "app/shell/dispatch.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// The notes commands as a page calls them, over a fake application whose
// set-up loaded notes.json from a temporary data folder.
struct NotesPage {
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  // Built from `folder`, so it must stay declared after it.
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));

  NotesPage() {
    fake.app->events().page_listen("island", "notes");
    register_notes_commands(table);
    EXPECT_TRUE(start_notes(fake.app, *records).ok());
  }

  std::string call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "island",
                               [&](CommandResult r) { reply = std::move(r); }));
    // The reply may come after invoke_handler has returned, so the shell is run until the callback
    // fills `reply`. A timeout gives a text that no expectation matches.
    if (!fake.shell->run_until([&] { return reply.has_value(); }, std::chrono::seconds(30))) return "no reply";
    return *reply ? reply->value().json : "error: " + reply->error().sentence;
  }

  std::vector<std::string> delivered() {
    // Events may still be waiting in the shell; running it first keeps them from being missed.
    fake.shell->run_pending();
    std::vector<std::string> out;
    for (const test::Delivery& d : fake.shell->deliveries) {
      if (d.event == "notes") out.push_back(d.payload);
    }
    return out;
  }
};

TEST(NotesCommands, SaveWithOrWithoutAnIdPinAndDelete) {
  NotesPage page;
  EXPECT_EQ(page.call("notes_list"), R"({"notes":[],"pinned":null})");
  EXPECT_EQ(page.call("notes_save", Json{{"text", "  "}}), "null");

  const Json made = Json::parse(page.call("notes_save", Json{{"text", "from a page without an id"}}));
  const std::string id = made["id"];
  // A null id counts as no id, so this makes a second note.
  EXPECT_EQ(Json::parse(page.call("notes_save", Json{{"id", nullptr}, {"text", "null id"}}))["text"], "null id");
  EXPECT_EQ(Json::parse(page.call("notes_save", Json{{"id", id}, {"text", "edited"}}))["id"], id);
  EXPECT_EQ(page.call("notes_pin", Json{{"id", id}}), "null");
  EXPECT_EQ(page.call("notes_pin", Json{{"id", "n0"}}), "error: that note was deleted");
  EXPECT_EQ(page.call("notes_delete", Json{{"id", id}}), "null");
  // Deleting the pinned note already cleared the pin, so this changes nothing and sends no event.
  EXPECT_EQ(page.call("notes_pin", Json{{"id", nullptr}}), "null");

  const std::vector<std::string> events = page.delivered();
  // Of the nine calls above, the list, the blank save, the refused pin and the last unpin send
  // nothing.
  ASSERT_EQ(events.size(), 5u) << "made, made, edited, pinned, deleted";
  EXPECT_EQ(events.back(), page.call("notes_list"));
  EXPECT_EQ(Json::parse(events[3])["pinned"], id);
  EXPECT_EQ(Json::parse(events.back())["pinned"], nullptr);
  // Compared as parsed values because the file is indented and the event is compact.
  EXPECT_EQ(Json::parse(read_test_file(page.folder / "notes.json")), Json::parse(events.back()));

  EXPECT_EQ(page.call("notes_save", Json{{"id", id}}), "error: " + argument_refusal("notes_save", "text", "missing required key"));
  // Checks just that the reply starts with "error: ", leaving the wording for a wrong type open.
  EXPECT_EQ(page.call("notes_save", Json{{"id", 5}, {"text", "x"}}).rfind("error: ", 0), 0u);
  EXPECT_EQ(page.call("notes_delete"), "error: " + argument_refusal("notes_delete", "id", "missing required key"));
}

} // namespace
} // namespace pivra
