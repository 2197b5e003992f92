/*
 * Runs load_settings on real files and checks both the returned record and what is left on disk.
 * Each case builds its own TempFolder, so a backup written by one case cannot satisfy the next.
 * The tests follow the order in which the loader gives up: missing file, unreadable or wrongly
 * encoded content, text that is not JSON, JSON that is not an object, and finally an object with
 * single bad keys. Expected records start from the defaults and change only the fields that the
 * file should have set.
 */
#include "app/settings/load_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/settings/normalize_settings.h"
#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// The record's own default for tour_done is true, so a first run differs from default_settings()
// in this one field.
Settings first_run_settings() {
  Settings s = default_settings();
  s.tour_done = false;
  return s;
}

TEST(LoadSettings, MissingFile) {
  TempFolder folder;
  const auto path = folder / "settings.json";

  // Neither settings nor api.json: a first run, and nothing is written.
  EXPECT_EQ(load_settings(path), first_run_settings());
  // Checked before api.json is written below, since the second half of the test adds that file
  // itself.
  EXPECT_TRUE(fs::is_empty(folder.path()));

  // An earlier run left api.json behind: the tour is not shown again.
  write_test_file(folder / "api.json", "{}");
  // The loader only asks whether api.json exists, so its content plays no part here.
  EXPECT_EQ(load_settings(path), default_settings());

  // A data folder that does not exist yet is a first run too.
  EXPECT_EQ(load_settings(folder / "missing" / "settings.json"), first_run_settings());
}

TEST(LoadSettings, WhateverStandsInPlaceOfTheFileGivesDefaultsAndWhatHoldsDataIsKept) {
  // Read at once (nothing waits for a FIFO's writer or reads a device
  // without end, nothing is read through a link), left as it is; what can
  // hold the user's settings is kept beside it before a save replaces it.
  enum class Kind { not_utf8, folder, fifo, dev_zero, huge };
  struct Case {
    Kind kind;
    fs::file_type backup;
  };
  // Regular files are copied, the link is kept as a link, and a folder or FIFO leaves no backup.
  const Case cases[] = {{Kind::not_utf8, fs::file_type::regular},
                        {Kind::folder, fs::file_type::not_found},
                        {Kind::fifo, fs::file_type::not_found},
                        {Kind::dev_zero, fs::file_type::symlink},
                        {Kind::huge, fs::file_type::regular}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TempFolder folder;
    const auto path = folder / "settings.json";
    // The bytes FF and FE cannot occur in UTF-8, so loading stops at the encoding check before the
    // parser runs.
    const std::string not_utf8 = "{\"theme\": \"neon\", \"monitor\": \"\xFF\xFE\"}";
    switch (c.kind) {
      case Kind::not_utf8: write_test_file(path, not_utf8); break;
      case Kind::folder: fs::create_directory(path); break;
      case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Kind::dev_zero: fs::create_symlink("/dev/zero", path); break;
      case Kind::huge:
        write_test_file(path, "{");
        // Growing the file leaves a hole that reads as zeros, so a 2 GiB size takes almost no disk
        // space.
        ASSERT_EQ(::truncate(path.c_str(), 2LL * 1024 * 1024 * 1024), 0);  // sparse
        break;
    }
    // symlink_status describes the link itself; status would follow it and report the device
    // behind /dev/zero.
    const auto before = fs::symlink_status(path).type();
    EXPECT_EQ(load_settings(path), default_settings());
    const fs::path backup = folder / "settings.json.bak";
    EXPECT_EQ(fs::symlink_status(backup).type(), c.backup);
    if (c.kind == Kind::not_utf8) {
      EXPECT_EQ(read_test_file(backup), not_utf8);
    } else if (c.kind == Kind::dev_zero) {
      EXPECT_EQ(fs::read_symlink(backup), "/dev/zero");
    } else if (c.kind == Kind::huge) {
      // The full size shows that the backup was not cut to the read limit.
      EXPECT_EQ(fs::file_size(backup), 2ULL * 1024 * 1024 * 1024);
    }
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
}

TEST(LoadSettings, InvalidJsonIsBackedUp) {
  // Covers empty and blank text, a trailing comma, two documents in a row and a comment, all of
  // which the parser rejects.
  for (const std::string text : {"", "{", "{\"theme\": \"neon\",}", "{} {}", "  \n", "// comment\n{}"}) {
    TempFolder folder;
    const auto path = folder / "settings.json";
    // An existing backup must give way to the newer damaged text.
    write_test_file(folder / "settings.json.bak", "older backup");
    write_test_file(path, text);
    EXPECT_EQ(load_settings(path), default_settings()) << text;
    EXPECT_EQ(read_test_file(folder / "settings.json.bak"), text);
    EXPECT_EQ(read_test_file(path), text);  // the file itself is left alone
  }
}

TEST(LoadSettings, NonObjectDocumentGivesDefaultsAndIsBackedUp) {
  // These all parse, so they get past the discarded check and are stopped by the is_object check.
  for (const std::string text : {"null", "5", "[]", "\"x\""}) {
    TempFolder folder;
    const auto path = folder / "settings.json";
    write_test_file(path, text);
    EXPECT_EQ(load_settings(path), default_settings()) << text;
    EXPECT_EQ(read_test_file(folder / "settings.json.bak"), text);
  }
}

TEST(LoadSettings, ValidFileIsNormalised) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  write_test_file(path, R"({"theme": "glass", "top_offset": 300, "tour_done": false, "extra": 1})");
  Settings expected;
  expected.theme = Theme::glass;
  // 300 is above the limit of 200 and is clamped; it does not count as damage.
  expected.top_offset = 200;
  expected.tour_done = false;
  EXPECT_EQ(load_settings(path), expected);
}

TEST(LoadSettings, RebuildsDamagedKeysOneByOne) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  // One unreadable value fails the read of the whole document, which leads to the key-by-key
  // rebuild. The bad link 5 takes the valid remind_minutes 9 down with it, because calendar is
  // tried as one value. quiet_hours survives: 1500 reads as a number and is only wrapped later, to
  // 1500 - 1440 = 60.
  write_test_file(path, R"({
    "theme": 7,
    "accent": "#ABCDEF",
    "extra_key": true,
    "appearance": {"shape": "notch", "glow": "bright"},
    "focus": {"focus_minutes": 50, "blocklist": ["Steam.exe"]},
    "calendar": {"links": ["https://a.test", 5], "remind_minutes": 9},
    "quiet_hours": {"start": 1500},
    "top_offset": -3,
    "monitor": "HDMI-1"
  })");
  const std::string text = read_test_file(path);
  Settings expected;
  expected.accent = "#ABCDEF";                        // kept as written
  expected.focus.focus_minutes = 50;
  expected.focus.blocklist = {"steam"};               // normalised
  expected.quiet_hours.start = 60;
  expected.monitor = "HDMI-1";
  // theme, appearance, calendar and top_offset revert to defaults as a whole.
  Settings loaded = load_settings(path);
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(read_test_file(folder / "settings.json.bak"), text) << "what went back to defaults stays in the copy";
  // The rebuild skips keys that the default document does not contain, so unknown ones never reach
  // the record.
  EXPECT_EQ(settings_to_json(loaded).find("extra_key"), std::string::npos);
}

// The values chosen already lie inside the allowed ranges, for example opacity 80 within 30 to
// 100. Loading normalises, so a value outside them would come back changed and the comparison
// would fail.
TEST(LoadSettings, ReadsWhatItWrote) {
  TempFolder folder;
  const auto path = folder / "settings.json";
  Settings s;
  s.theme = Theme::crystal;
  s.weather = {true, "Oslo", 59.91, 10.75, false};
  s.calendar.links = {"https://a.test/x.ics"};
  s.appearance.glass_opacity = 80;
  write_test_file(path, settings_file_text(s));
  EXPECT_EQ(load_settings(path), s);
}

} // namespace
} // namespace pivra
