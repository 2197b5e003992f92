/*
 * Tests the notes below the command layer: saving, pinning, deleting, the text of notes.json and
 * what loading makes of damaged files. The Notes fixture replaces the clock and the random source,
 * so ids and times can be written out as constants. It also records what the hook receives, and
 * the tests use the number of those events to tell a real change from a call that changed nothing.
 * The loading tests put files on disk first and then call load_notes.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "app/notes/notes_data.h"
#include "app/notes/notes_state.h"
#include "core/testing/temp_folder.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// A notes state in a temporary folder with a clock that the test sets, random
// bytes counting up from 0xa0b0c0d0, and every record its hook was handed.
struct Notes {
  // Declared before `state`, so the state is destroyed first and the folder it writes to goes
  // last.
  TempFolder folder;
  // In decimal 1713691951104, the number the file test expects under "updated".
  std::uint64_t now = 0x18f00000000;
  std::uint32_t random = 0xa0b0c0d0;
  std::shared_ptr<NotesState> state;
  std::vector<NotesData> events;

  explicit Notes(NotesData data = {}) { open(std::make_shared<NotesState>(folder / "notes.json", std::move(data), sources())); }
  // Also used by tests to swap in a state they loaded or built themselves. It has to be one
  // without a hook, because a second set_hook is ignored and `events` would stay empty.
  void open(std::shared_ptr<NotesState> opened) {
    state = std::move(opened);
    state->set_hook([this](const NotesData& data) { events.push_back(data); });
  }
  // Both functions read the fixture through `this`, so a test can move `now` between saves. The
  // fixture must stay where it is and outlive the states that use them.
  NoteIdSources sources() {
    return {[this] { return now; },
            [this]() -> Result<std::array<std::uint8_t, 4>> {
              // Split with the highest byte first, so the id's last eight digits read like the
              // counter: a0b0c0d0, then a0b0c0d1 for the next note.
              const std::uint32_t r = random++;
              return std::array<std::uint8_t, 4>{std::uint8_t(r >> 24), std::uint8_t(r >> 16), std::uint8_t(r >> 8),
                                                 std::uint8_t(r)};
            }};
  }
  // For saves that are expected to succeed; a test that expects a refusal calls state->save itself
  // and looks at the error.
  std::optional<Note> save(std::optional<std::string> id, std::string_view text) { return state->save(id, text).value(); }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const Note& n : state->list().notes) out.push_back(n.id);
    return out;
  }
  std::string file() const { return read_test_file(folder / "notes.json"); }
};

// Times count down from 1000, so n0 is the newest and the list is already in the order the state
// keeps. The constructor does not sort, so this matters. Counts above 1001 would wrap the time
// below zero.
NotesData many_notes(std::size_t count) {
  NotesData data;
  for (std::size_t i = 0; i < count; ++i) data.notes.push_back({"n" + std::to_string(i), "note " + std::to_string(i), 1000 - i});
  return data;
}

// One sequence on a single state, where each step builds on the notes left by the one before.
TEST(NotesSave, NewEditedBlankAndUnchangedTexts) {
  Notes notes;
  // U+3000 is the ideographic space, so blank covers more than ASCII white space.
  EXPECT_EQ(notes.save(std::nullopt, " \n\t\u3000"), std::nullopt) << "a blank new note is never made";
  EXPECT_TRUE(notes.events.empty());
  EXPECT_FALSE(fs::exists(notes.folder / "notes.json"));

  std::optional<Note> first = notes.save(std::nullopt, "  first  ");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (Note{"n18f00000000a0b0c0d0", "  first  ", 0x18f00000000})) << "the text is not trimmed";
  notes.now += 5;
  std::optional<Note> second = notes.save(std::nullopt, "second");
  // The clock moved by 5 ms and the counter by one, which changes the time part and the last
  // digit.
  EXPECT_EQ(second->id, "n18f00000005a0b0c0d1");
  EXPECT_EQ(notes.ids(), (std::vector<std::string>{second->id, first->id}));

  // The unchanged text: the stored note, nothing written or sent.
  const std::size_t events = notes.events.size();
  notes.now += 5;
  // Comparing with the whole first note also shows that its time stayed the same although the
  // clock had moved on.
  EXPECT_EQ(notes.save(first->id, "  first  "), first);
  EXPECT_EQ(notes.events.size(), events);
  EXPECT_EQ(notes.ids(), (std::vector<std::string>{second->id, first->id}));

  // Editing the oldest moves it to the front with a new time and the same id.
  std::optional<Note> edited = notes.save(first->id, "first, edited");
  // Two steps of 5 ms have passed since the first note, hence the final 0xa.
  EXPECT_EQ(*edited, (Note{first->id, "first, edited", 0x18f0000000a}));
  EXPECT_EQ(notes.ids(), (std::vector<std::string>{first->id, second->id}));

  // A blank text deletes the note and its pin.
  ASSERT_TRUE(notes.state->pin(first->id));
  EXPECT_EQ(notes.save(first->id, "   "), std::nullopt);
  EXPECT_EQ(notes.state->list(), (NotesData{{*second}, std::nullopt}));
  // The hook gets the record as it is after the change, with note and pin gone together in one
  // event.
  EXPECT_EQ(notes.events.back(), notes.state->list());

  // An id that is gone makes a new note with a new id.
  std::optional<Note> again = notes.save(first->id, "back again");
  EXPECT_NE(again->id, first->id);
  EXPECT_EQ(notes.ids(), (std::vector<std::string>{again->id, second->id}));
}

// The emoji takes four bytes in UTF-8 and two units in UTF-16. 20,000 of them staying whole shows
// that the limit counts neither bytes nor UTF-16 units.
TEST(NotesSave, TextsAreCutAtTwentyThousandCharacters) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::string astral = "\U0001F600";
  std::string astral_20000;
  for (int i = 0; i < 20000; ++i) astral_20000 += astral;
  const Case cases[] = {
      {std::string(20000, 'a'), std::string(20000, 'a')},
      {std::string(20001, 'a'), std::string(20000, 'a')},
      {astral_20000, astral_20000},
      {astral_20000 + "b", astral_20000},
      {std::string(20000, ' ') + "x", ""},  // blank once cut: no note
  };
  for (const Case& c : cases) {
    Notes notes;
    std::optional<Note> saved = notes.save(std::nullopt, c.text);
    // No note and an empty text both compare as "". The message shows just the length, as the
    // texts themselves would flood the output.
    EXPECT_EQ(saved ? saved->text : "", c.stored) << c.text.size();
  }
}

// The limit holds for the number of notes, so the test goes from 50 to 49 by a delete and back to
// 50 with a new note.
TEST(NotesSave, FiftyNotesRefuseANewOneButNotAnEdit) {
  Notes notes(many_notes(50));
  Result<std::optional<Note>> refused = notes.state->save(std::nullopt, "one more");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "You have 50 notes. Delete one first.");
  EXPECT_FALSE(notes.state->save("gone", "one more")) << "a gone id makes a new note too";
  // Both refusals above must leave the pages without an event.
  EXPECT_TRUE(notes.events.empty());
  EXPECT_TRUE(notes.save("n49", "edited")) << "edits work at 50";
  EXPECT_TRUE(notes.state->remove("n0"));
  EXPECT_TRUE(notes.save(std::nullopt, "one more"));
  EXPECT_EQ(notes.state->list().notes.size(), 50u);
}

// The steps run in order on the same state and each expects the pin left by the one before, so a
// step can't be moved or removed alone.
TEST(NotesPinAndDelete, ChangeOnlyWhatThereIsToChange) {
  Notes notes(many_notes(3));
  struct Step {
    const char* what;
    std::function<Status(NotesState&)> run;
    std::optional<std::string> pinned;
    // Whether the step must send exactly one event; a step that changes nothing or is refused
    // sends none.
    bool written;
    std::string error = "";
  };
  const Step steps[] = {
      {"unpin with nothing pinned", [](NotesState& s) { return s.pin(std::nullopt); }, std::nullopt, false},
      {"pin an unknown id", [](NotesState& s) { return s.pin("n9"); }, std::nullopt, false, "that note was deleted"},
      {"pin", [](NotesState& s) { return s.pin("n1"); }, "n1", true},
      {"pin the pinned note", [](NotesState& s) { return s.pin("n1"); }, "n1", false},
      {"pin another", [](NotesState& s) { return s.pin("n2"); }, "n2", true},
      {"delete an unknown id", [](NotesState& s) { return s.remove("n9"); }, "n2", false},
      {"delete another note", [](NotesState& s) { return s.remove("n0"); }, "n2", true},
      {"delete the pinned note", [](NotesState& s) { return s.remove("n2"); }, std::nullopt, true},
      {"unpin", [](NotesState& s) { return s.pin(std::nullopt); }, std::nullopt, false},
  };
  for (const Step& step : steps) {
    const std::size_t before = notes.events.size();
    Status done = step.run(*notes.state);
    EXPECT_EQ(done ? "" : done.error().message, step.error) << step.what;
    EXPECT_EQ(notes.state->list().pinned, step.pinned) << step.what;
    EXPECT_EQ(notes.events.size(), before + (step.written ? 1 : 0)) << step.what;
  }
  // n0 and n2 were deleted on the way.
  EXPECT_EQ(notes.ids(), (std::vector<std::string>{"n1"})) << "pins never reorder";
}

// The text is compared byte for byte, which pins down the indentation, the order of the keys, the
// escapes and the missing line break at the end.
TEST(NotesFile, IsWrittenPrettyWithEveryKeyInItsPlace) {
  Notes notes;
  notes.save(std::nullopt, "line one\nsecond \"line\"");
  EXPECT_EQ(notes.file(),
            "{\n"
            "  \"notes\": [\n"
            "    {\n"
            "      \"id\": \"n18f00000000a0b0c0d0\",\n"
            "      \"text\": \"line one\\nsecond \\\"line\\\"\",\n"
            "      \"updated\": 1713691951104\n"
            "    }\n"
            "  ],\n"
            "  \"pinned\": null\n"
            "}");
  ASSERT_TRUE(notes.state->pin("n18f00000000a0b0c0d0"));
  // The closing brace is part of the search, so "pinned" has to be the last key.
  EXPECT_NE(notes.file().find("\"pinned\": \"n18f00000000a0b0c0d0\"\n}"), std::string::npos);
  EXPECT_TRUE(notes.state->remove("n18f00000000a0b0c0d0"));
  // An empty list stays on one line even in the indented form.
  EXPECT_EQ(notes.file(), "{\n  \"notes\": [],\n  \"pinned\": null\n}");
  EXPECT_EQ(notes_data_to_json(notes.state->list()), R"({"notes":[],"pinned":null})");
  // None of the three saves may leave a temporary file next to notes.json.
  EXPECT_TRUE(temporary_files_in(notes.folder.path()).empty());
}

// Each case loads one file text in its own folder. A backup is expected when something could not
// be read, but not when readable notes were dropped for a repeated id, a blank text or the limit:
// those are rules and not damage.
TEST(NotesFile, LoadsWhatItCanAndKeepsACopyOfWhatItCannotRead) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> ids;
    std::optional<std::string> pinned;
    bool backed_up;
  };
  std::string sixty = R"({"notes":[)";
  // Even notes get times from 1000 up and odd ones from 101 up, so file order and age differ: n58
  // has 1058 and is the newest, while n59 has just 159.
  for (int i = 0; i < 60; ++i) {
    sixty += (i ? "," : "") + std::string(R"({"id":"n)") + std::to_string(i) + R"(","text":"t","updated":)" +
             std::to_string(i % 2 ? 100 + i : 1000 + i) + "}";
  }
  std::vector<std::string> newest;
  // The 30 even notes come first, n58 down to n0. The next loop fills the other 20 places with n59
  // down to n21, so n1 falls out and a pin on it is dropped.
  for (int i = 58; i >= 0; i -= 2) newest.push_back("n" + std::to_string(i));
  for (int i = 59; newest.size() < 50; i -= 2) newest.push_back("n" + std::to_string(i));
  // In the case with repeated ids, the first "a" stays although the second is newer. "a" and "c"
  // then share the time 1 and keep their order in the file, and the pin goes with the blank "b".
  const Case cases[] = {
      {"a lone brace", "{", {}, std::nullopt, true},
      {"not UTF-8", "{\"notes\":[{\"id\":\"a\",\"text\":\"\xff\",\"updated\":1}],\"pinned\":null}", {}, std::nullopt, true},
      {"trailing text", R"({"notes":[]} x)", {}, std::nullopt, true},
      {"a note without updated", R"({"notes":[{"id":"a","text":"t"}]})", {}, std::nullopt, true},
      {"a negative time", R"({"notes":[{"id":"a","text":"t","updated":-1}]})", {}, std::nullopt, true},
      {"one bad note of three",
       R"({"notes":[{"id":"a","text":"t","updated":1},{"id":"b","text":"t"},{"id":"c","text":"t","updated":3}],)"
       R"("pinned":"a"})",
       {"c", "a"}, "a", true},
      {"an empty object", "{}", {}, std::nullopt, false},
      {"extra keys", R"({"v":2,"notes":[{"id":"a","text":"t","updated":1,"c":0}],"pinned":"a"})", {"a"}, "a", false},
      {"duplicate ids, empty ids, blank texts",
       R"({"notes":[{"id":"a","text":"first","updated":1},{"id":"a","text":"second","updated":9},)"
       R"({"id":"","text":"t","updated":5},{"id":"b","text":" \n ","updated":7},{"id":"c","text":"c","updated":1}],"pinned":"b"})",
       {"a", "c"}, std::nullopt, false},
      {"sixty notes, the pin among the oldest", sixty.substr(0, sixty.size()) + R"(],"pinned":"n1"})", newest, std::nullopt,
       false},
      {"the pin among the newest", sixty + R"(],"pinned":"n58"})", newest, "n58", false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_test_file(folder / "notes.json", c.text);
    auto loaded = load_notes(folder.path());
    std::vector<std::string> ids;
    for (const Note& n : loaded->list().notes) ids.push_back(n.id);
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(loaded->list().pinned, c.pinned) << c.what;
    EXPECT_EQ(fs::exists(folder / "notes.json.bak"), c.backed_up) << c.what;
    if (c.backed_up) {
      // The copy must hold the damaged text unchanged, so that nothing the reader gave up on is
      // lost.
      EXPECT_EQ(read_test_file(folder / "notes.json.bak"), c.text) << c.what;
    }
    EXPECT_EQ(read_test_file(folder / "notes.json"), c.text) << c.what << ": nothing is written back";
  }
}

TEST(NotesFile, TextsAreCutAndMissingOrOddFilesGiveNoNotes) {
  TempFolder folder;
  write_test_file(folder / "notes.json",
                  R"({"notes":[{"id":"a","text":")" + std::string(30000, 'x') + R"(","updated":1}]})");
  // 30,000 characters come back as 20,000.
  EXPECT_EQ(load_notes(folder.path())->list().notes.at(0).text, std::string(20000, 'x'));

  TempFolder empty;
  EXPECT_EQ(load_notes(empty.path())->list(), NotesData{});
  // A folder in the file's place can't be read as notes, and it is not copied aside either.
  fs::create_directories(empty / "notes.json");
  EXPECT_EQ(load_notes(empty.path())->list(), NotesData{}) << "a folder";
  EXPECT_FALSE(fs::exists(empty / "notes.json.bak"));

  // After a damaged file, the next save replaces it.
  Notes notes;
  // The fixture has not saved anything yet, so this is the first content at that path; the state
  // is then replaced by one loaded from it.
  write_test_file(notes.folder / "notes.json", "{");
  notes.open(load_notes(notes.folder.path(), notes.sources()));
  notes.save(std::nullopt, "fresh");
  EXPECT_EQ(read_test_file(notes.folder / "notes.json.bak"), "{");
  // Loaded again from disk, so the check covers the written file and not just the notes in memory.
  EXPECT_EQ(load_notes(notes.folder.path())->list().notes.at(0).text, "fresh");
}

// A change that cannot be saved is refused with the system's reason: the
// notes in memory, in the file and on the pages stay as they were, so
// nothing is shown as saved that a restart would lose.
TEST(NotesFile, AFailedSaveIsRefusedWithTheReasonAndChangesNothing) {
  // A data folder that cannot be made (a file stands in its place); root may write anywhere else.
  Notes notes;
  // A path below a regular file fails with "Not a directory" whatever the user's rights are, while
  // a write-protected folder would not stop root.
  write_test_file(notes.folder / "blocked", "");
  NotesData kept;
  kept.notes.push_back(Note{"n1", "kept", 1});
  notes.open(std::make_shared<NotesState>(notes.folder / "blocked" / "notes.json", kept, notes.sources()));
  // Failed saves also write to standard error; capturing it keeps the test output readable and
  // lets the message be checked.
  testing::internal::CaptureStderr();
  Result<std::optional<Note>> saved = notes.state->save(std::nullopt, "typed");
  Result<std::optional<Note>> edited = notes.state->save("n1", "changed");
  Status pinned = notes.state->pin("n1");
  Status removed = notes.state->remove("n1");
  const std::string said = testing::internal::GetCapturedStderr();
  // A call that succeeded by mistake gives an empty text here, which then fails the comparison.
  for (const std::string& refusal : {saved ? std::string() : saved.error().message,
                                     edited ? std::string() : edited.error().message,
                                     pinned ? std::string() : pinned.error().message,
                                     removed ? std::string() : removed.error().message}) {
    EXPECT_EQ(refusal, "could not save notes: Not a directory");
  }
  // rfind with position 0 matches at the start alone, so lines from the later refusals may follow.
  EXPECT_EQ(said.rfind("[pivra] could not save notes: Not a directory\n", 0), 0u) << said;
  EXPECT_TRUE(notes.events.empty());
  EXPECT_EQ(notes.state->list(), kept);
}

} // namespace
} // namespace pivra
