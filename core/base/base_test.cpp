/*
 * Checks the base helpers with tables of inputs and with real files. The file tests share
 * InTempFolder, which gives each test a fresh folder under /tmp and removes it afterwards;
 * ReadWholeFile and KeepAside derive from it only to get suite names of their own. These tests put
 * links, FIFOs, folders and leftovers at names a save or a read could touch, then check both the
 * returned value and what is left on disk. They need a file system with symbolic links, hard links
 * and FIFOs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/data_dir.h"
#include "core/base/read_file.h"
#include "core/base/result.h"
#include "core/base/stable_id.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// The empty text must give the FNV-1a 64-bit starting value itself, since no byte is mixed in.
// Changing the hash would change every id already derived from the same text.
TEST(StableId, MatchesFnv1aReferenceValues) {
    struct Case { const char* text; const char* id; };
    const Case cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
    };
    for (const auto& c : cases) EXPECT_EQ(stable_id(c.text), c.id) << c.text;
}

TEST(StableId, HashesBytesNotCharacters) {
    // Two byte sequences that display alike must give different ids, so the text is hashed without
    // Unicode normalisation.
    EXPECT_NE(stable_id("\xc3\xa9"), stable_id("e\xcc\x81"));
    // Bytes that are not valid UTF-8 are accepted too, and the id keeps its width of 16 hex
    // digits.
    EXPECT_EQ(stable_id("\xff\xfe").size(), 16u);
}

TEST(EpochMs, WholeMillisecondsAndZeroBefore1970) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    // The fraction is cut off, not rounded: 1500.999 ms gives 1500.
    EXPECT_EQ(epoch_ms(epoch + milliseconds(1500) + microseconds(999)), 1500u);
    // One second before the epoch is -1000 ms, which must become 0 and not wrap to a huge unsigned
    // number.
    EXPECT_EQ(epoch_ms(epoch - seconds(1)), 0u);
    EXPECT_EQ(epoch_ms(epoch), 0u);
}

TEST(NowMs, IsAfter2020AndDoesNotGoBackwardsMuch) {
    const auto a = now_ms();
    const auto b = now_ms();
    // A value in seconds would be about a thousand times smaller and fail this bound, so it also
    // guards the unit.
    EXPECT_GT(a, 1577836800000ULL);
    // Equal values are allowed because both calls can fall within the same millisecond.
    EXPECT_LE(a, b);
}

class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters in place.
        char pattern[] = "/tmp/pivra-base-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Reads through links. A file that is missing or cannot be opened reads as an empty text, so
    // only a comparison with non-empty text also proves that the file exists.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Gives the permission bits only. stat follows links, so for a link this is the mode of its
    // target.
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
    fs::path dir_;
};

// The shortest accepted new-style name shows the length rule: without its suffix, ".x.00000000"
// has 11 characters, the 8 digits plus 3, while "..00000000" has 10 and leaves no room for a file
// name. Old-style names pass only with a known store name or a day of exactly 10 characters. A
// wrong "true" here would let remove_stale_temporaries delete someone else's file.
TEST(StaleTemporaryName, OnlyTheNamesOfInterruptedSaves) {
    struct Case { const char* name; bool stale; };
    const Case cases[] = {
        {".settings.json.0a1b2c3d.pivra-tmp", true},
        {".2024-05-01.json.ffffffff.pivra-tmp", true},
        {".x.00000000.pivra-tmp", true},
        {"settings.json.tmp", true},  // earlier versions, for the program's own files
        {"2024-05-01.json.tmp", true},
        {"focus-session.json.tmp", true},
        {"downloads.json.tmp", false},  // another program's
        {"2024-05-1.json.tmp", false},
        {"x2024-05-01.json.tmp", false},
        {"..00000000.pivra-tmp", false},
        {".settings.json.0A1B2C3D.pivra-tmp", false},
        {".settings.json.0a1b2c3.pivra-tmp", false},
        {".settings.json-0a1b2c3d.pivra-tmp", false},
        {"settings.json.0a1b2c3d.pivra-tmp", false},
        {".settings.json.0a1b2c3d.pivra-tmp.txt", false},
        {".json.tmp", false},
        {"notes.tmp", false},
        {".a1.pivra-part", false},
        {"settings.json", false},
        {"settings.json.bak", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_stale_temporary_name(c.name), c.stale) << c.name;
}

TEST_F(InTempFolder, AtomicWriteCreatesThenReplacesAndLeavesNoTemporary) {
    const fs::path file = dir_ / "settings.json";
    ASSERT_TRUE(write_file_atomic(file, "{\"a\":1}", false).ok());
    EXPECT_EQ(read(file), "{\"a\":1}");
    ASSERT_TRUE(write_file_atomic(file, "{}", false).ok());
    EXPECT_EQ(read(file), "{}");
    // One entry means that both temporary siblings were renamed over the file and none stayed
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Whatever stands at the names a save could use is never opened: the file
// is replaced by a new one of the data folder, and links keep their targets.
TEST_F(InTempFolder, NothingInTheFolderIsFollowedOrReused) {
    const fs::path outside = dir_ / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "user.txt") << "the user's own file";
    ::chmod((outside / "user.txt").c_str(), 0644);
    const fs::path data = dir_ / "data";
    fs::create_directory(data);
    // The link stands at the very name being saved: the rename must replace the link and leave its
    // target alone.
    fs::create_symlink(outside / "user.txt", data / "settings.json");
    fs::create_symlink(outside / "user.txt", data / "settings.json.tmp");
    // This link has no target yet. Opening it for writing with O_CREAT would create the file
    // outside, which the check on "made-by-us" would catch.
    fs::create_symlink(outside / "made-by-us", data / "notes.json");
    ASSERT_TRUE(write_file_atomic(data / "settings.json", "{}", true).ok());
    ASSERT_TRUE(write_file_atomic(data / "notes.json", "[]", false).ok());
    EXPECT_EQ(read(outside / "user.txt"), "the user's own file");
    // The save was secret, so a mode change made through the link would have turned this into
    // 0600.
    EXPECT_EQ(mode_of(outside / "user.txt"), 0644u);
    EXPECT_FALSE(fs::exists(outside / "made-by-us"));
    // symlink_status looks at the name itself; following a link here would report a regular file
    // even if the link were still in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "settings.json")));
    EXPECT_EQ(read(data / "settings.json"), "{}");
    EXPECT_EQ(read(data / "notes.json"), "[]");
}

TEST_F(InTempFolder, StaleTemporariesGoAtStartAndNothingElse) {
    for (const char* name : {".settings.json.0a1b2c3d.pivra-tmp", "notes.json.tmp", "settings.json", "notes.json.bak",
                             ".a1.pivra-part", "mine.json.tmp"}) {
        std::ofstream(dir_ / name) << "x";
    }
    fs::create_directory(dir_ / "shelf.json.tmp");  // a folder is not ours to remove
    // The name matches, so the entry goes, but only the link is unlinked and the device behind it
    // is not touched.
    fs::create_symlink("/dev/zero", dir_ / ".phone.json.00000000.pivra-tmp");
    remove_stale_temporaries(dir_);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared; a leading
    // dot sorts before the letters.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".a1.pivra-part", "mine.json.tmp", "notes.json.bak", "settings.json",
                                              "shelf.json.tmp"}));
}

// The readable leftover has the old fixed temporary name. A save that reused it would carry its
// 0644 over to the secret file; a newly created sibling starts at 0600.
TEST_F(InTempFolder, SecretFilesAreOwnerOnlyEvenOverAReadableLeftover) {
    const fs::path file = dir_ / "api.json";
    const fs::path leftover = dir_ / "api.json.tmp";
    std::ofstream(leftover) << "old";
    ::chmod(leftover.c_str(), 0644);
    ASSERT_TRUE(write_file_atomic(file, "{\"token\":\"t\"}", true).ok());
    EXPECT_EQ(mode_of(file), 0600u);

    const fs::path plain = dir_ / "notes.json";
    ASSERT_TRUE(write_file_atomic(plain, "[]", false).ok());
    // umask can only be read by setting it: the call returns the mask the file was created under,
    // and the process keeps 022 from here on. Without `secret` the mode is 0666 less that mask.
    EXPECT_EQ(mode_of(plain), 0666u & ~static_cast<unsigned>(::umask(022)));
}

TEST_F(InTempFolder, FailureIsAValueWithThePathAndKeepsTheOldFile) {
    const fs::path missing = dir_ / "no-such-folder" / "phone.json";
    const Status result = write_file_atomic(missing, "{}", true);
    ASSERT_FALSE(result.ok());
    // The step that fails is creating the sibling, so the message names the temporary path. The
    // search stops at the dot before the random digits, which differ on each run.
    EXPECT_NE(result.error().message.find("/no-such-folder/.phone.json."), std::string::npos) << result.error().message;

    // A folder standing where the file should go: the rename fails.
    const fs::path blocked = dir_ / "shelf.json";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "x");
    const Status replaced = write_file_atomic(blocked, "[]", false);
    ASSERT_FALSE(replaced.ok());
    // The save got as far as the rename, which cannot put a regular file over a folder, so the
    // folder must still be there.
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "the temporary file went";
}

// Each row is a whole environment held in a map, so the process's own variables play no part. An
// empty PIVRA_DATA_DIR still wins and gives an empty path, whereas an empty XDG_CONFIG_HOME falls
// through to HOME, and an empty HOME on its own gives nothing.
TEST(DataDir, FollowsTheLookupOrder) {
    using Env = std::map<std::string, std::string>;
    struct Case { Env env; std::optional<fs::path> expected; };
    const Case cases[] = {
        {{{"PIVRA_DATA_DIR", "/x/data"}, {"APPDATA", "/appdata"}}, fs::path("/x/data")},
        {{{"PIVRA_DATA_DIR", ""}, {"APPDATA", "/appdata"}}, fs::path("")},
        {{{"APPDATA", "/appdata"}, {"XDG_CONFIG_HOME", "/xdg"}}, fs::path("/appdata/Pivra")},
        {{{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, fs::path("/xdg/Pivra")},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, fs::path("/home/u/.config/Pivra")},
        {{{"HOME", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto lookup = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            // A missing name must give nullopt and not an empty string, because data_dir treats
            // the two differently for PIVRA_DATA_DIR and APPDATA.
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(data_dir(lookup), c.expected);
    }
}

TEST(ResultType, CarriesValueOrError) {
    // Both returns rely on implicit conversion, from a plain value and from an Error, as the
    // functions returning Result do.
    const auto parse = [](bool good) -> Result<int> {
        if (good) return 7;
        return Error{"bad"};
    };
    EXPECT_EQ(*parse(true), 7);
    EXPECT_EQ(parse(false).error().message, "bad");
    // A default Status means success; write_file_atomic depends on this when it ends with an empty
    // pair of braces.
    const Status fine;
    EXPECT_TRUE(fine.ok());
}

} // namespace
} // namespace pivra

namespace pivra {
namespace {

class ReadWholeFile : public InTempFolder {};

TEST_F(ReadWholeFile, ARegularFileUpToItsLimitAndNothingElse) {
    // The literal is split so that the 7 is not read as part of the octal escape. The 10 bytes are
    // five digits, a NUL, three digits and the literal's own closing NUL, so a reader that stops
    // at a NUL would fail.
    ASSERT_TRUE(write_file_atomic(dir_ / "ten", std::string("01234\0" "789", 10), false).ok());
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // nobody ever writes: a blocking open would hang
    fs::create_symlink(dir_ / "ten", dir_ / "link");
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink(dir_ / "fifo", dir_ / "fifo-link");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");
    using Kind = FileReadError::Kind;
    // `content` decides what a row expects: with a value the read must succeed, and without one
    // both `error` and its `text` are compared.
    struct Case {
        const char* name;
        std::size_t limit;
        std::optional<std::string> content;
        FileReadError error;
        const char* text;
    };
    // The limit is inclusive: 10 bytes pass with a limit of 10 and fail with 9. Links are followed
    // here, so a dangling one counts as missing. A path that runs through a regular file is
    // `failed` with ENOTDIR, not `missing`, which is why set_unreadable_file_aside tests that code
    // as well.
    const Case cases[] = {
        {"ten", 10, std::string("01234\0" "789", 10), {}, ""},
        {"link", 10, std::string("01234\0" "789", 10), {}, ""},
        {"ten", 9, std::nullopt, {Kind::too_large, 0, 9}, "Larger than 9 bytes"},
        {"ten", 0, std::nullopt, {Kind::too_large, 0, 0}, "Larger than 0 bytes"},
        {"fifo", 64 * 1024, std::nullopt, {Kind::not_regular, 0, 0}, "Not a regular file"},
        {"fifo-link", 10, std::nullopt, {Kind::not_regular, 0, 0}, "Not a regular file"},
        {"zero", 1024 * 1024, std::nullopt, {Kind::not_regular, 0, 0}, "Not a regular file"},
        {"folder", 10, std::nullopt, {Kind::folder, EISDIR, 0}, "Is a directory"},
        {"missing", 10, std::nullopt, {Kind::missing, ENOENT, 0}, "No such file or directory"},
        {"dangling", 10, std::nullopt, {Kind::missing, ENOENT, 0}, "No such file or directory"},
        {"ten/below", 10, std::nullopt, {Kind::failed, ENOTDIR, 0}, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_whole_file(dir_ / c.name, c.limit);
        // An assertion and not an expectation, since the lines below read the value or the error
        // according to this outcome.
        ASSERT_EQ(read.ok(), c.content.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.content);
            continue;
        }
        EXPECT_EQ(read.error(), c.error);
        EXPECT_EQ(read.error().text(), c.text);
    }
    // A stored file's link is read through only to the user's regular file.
    for (const char* name : {"zero", "fifo-link", "dangling"}) {
        // read_whole_file reports these same three links by what they lead to; read_stored_file
        // reports the link itself, with ELOOP.
        EXPECT_EQ(read_stored_file(dir_ / name, 1024).error(), (FileReadError{Kind::link, ELOOP, 0})) << name;
    }
    EXPECT_EQ(read_stored_file(dir_ / "dangling", 1).error().text(), "Is a symbolic link");
    EXPECT_EQ(*read_stored_file(dir_ / "link", 10), std::string("01234\0" "789", 10));
    // Through an accepted link the limit applies to the target's size, here 10 bytes against 1.
    EXPECT_EQ(read_stored_file(dir_ / "link", 1).error().kind, Kind::too_large);
    EXPECT_EQ(*read_stored_file(dir_ / "ten", 10), std::string("01234\0" "789", 10));
    EXPECT_EQ(read_stored_file(dir_ / "fifo", 10).error().kind, Kind::not_regular);
    const FileReadError large{Kind::too_large, 0, 16 * 1024 * 1024};
    EXPECT_EQ(large.text(), "Larger than 16 MiB");
    EXPECT_EQ((FileReadError{Kind::too_large, 0, 64 * 1024}).text(), "Larger than 64 KiB");
}

} // namespace
} // namespace pivra

namespace pivra {
namespace {

class KeepAside : public InTempFolder {};

// What stands at a stored file's name and at its backup's: the backup never
// writes through a link, and keeps exactly what was there.
TEST_F(KeepAside, KeepsTheFileAsItWasWithoutFollowingAnything) {
    // Stands for a user's file that links may point to; its text must survive each combination
    // unchanged.
    const fs::path outside = dir_ / "outside.txt";
    enum class At { file, link, fifo, folder, nothing };
    enum class Backup { none, file, dangling, link_outside, dev_zero, fifo };
    struct Case {
        At at;
        bool with_bytes;
        bool kept;
        const char* backup_text;  // nullptr: a link stays a link
    };
    // Rows with bytes take the path that writes a new backup; rows without take the path that
    // gives the existing entry a second name. The last three rows hold nothing to keep, so they
    // must succeed with false.
    const Case cases[] = {
        {At::file, true, true, "read bytes"},
        {At::file, false, true, "damaged"},
        {At::link, false, true, nullptr},
        {At::fifo, false, false, nullptr},
        {At::folder, false, false, nullptr},
        {At::nothing, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // Each of the 6 rows meets each of the 6 kinds of existing backup, 36 combinations in all.
        for (Backup backup : {Backup::none, Backup::file, Backup::dangling, Backup::link_outside, Backup::dev_zero,
                              Backup::fifo}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.at) << " " << c.with_bytes << " "
                                              << static_cast<int>(backup));
            // The folder is emptied for each combination, so no backup or link of the previous one
            // can affect the next.
            fs::remove_all(dir_);
            fs::create_directory(dir_);
            std::ofstream(outside) << "outside";
            const fs::path file = dir_ / "phone.json";
            switch (c.at) {
                case At::file: std::ofstream(file) << "damaged"; break;
                case At::link: fs::create_symlink(outside, file); break;
                case At::fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
                case At::folder: fs::create_directory(file); break;
                case At::nothing: break;
            }
            const fs::path bak = dir_ / "phone.json.bak";
            switch (backup) {
                case Backup::none: break;
                case Backup::file: std::ofstream(bak) << "older"; break;
                case Backup::dangling: fs::create_symlink(dir_ / "gone", bak); break;
                case Backup::link_outside: fs::create_symlink(outside, bak); break;
                case Backup::dev_zero: fs::create_symlink("/dev/zero", bak); break;
                case Backup::fifo: ASSERT_EQ(::mkfifo(bak.c_str(), 0600), 0); break;
            }
            // Taken before the call without following links; when nothing is kept, an older backup
            // must still be of this type, or still be absent.
            const auto before = fs::symlink_status(bak).type();
            const Result<bool> kept = keep_aside(file, c.with_bytes ? std::optional<std::string_view>("read bytes")
                                                                   : std::nullopt,
                                                 /*secret=*/true);
            // Having nothing to keep is a success that holds false, so this checks for an error
            // and the next line for the answer.
            ASSERT_TRUE(kept) << kept.error().message;
            EXPECT_EQ(*kept, c.kept);
            EXPECT_EQ(read(outside), "outside");
            // Writing through the dangling backup link would have created this file.
            EXPECT_FALSE(fs::exists(dir_ / "gone"));
            if (!c.kept) {
                EXPECT_EQ(fs::symlink_status(bak).type(), before);
            } else if (c.backup_text != nullptr) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bak)));
                EXPECT_EQ(read(bak), c.backup_text);
                // Only a backup written from bytes is a new file with the secret mode; a second
                // name shares the mode of the file it came from.
                if (c.with_bytes) {
                    EXPECT_EQ(mode_of(bak), 0600u);
                }
            } else {
                // The link itself was given the second name, so the backup is a link to the same
                // target and not a copy of its content.
                EXPECT_EQ(fs::read_symlink(bak), outside);
            }
            if (c.at == At::file) {
                // Holds because the backup is a new file or a hard link. Without hard links
                // keep_aside would move the file away, and this would read as empty.
                EXPECT_EQ(read(file), "damaged") << "the file itself stays until a save";
            }
            std::size_t temporaries = 0;
            for (const auto& entry : fs::directory_iterator(dir_)) {
                temporaries += is_stale_temporary_name(entry.path().filename().string()) ? 1 : 0;
            }
            // Both paths go through a temporary name before they replace the backup, and neither
            // may leave it behind.
            EXPECT_EQ(temporaries, 0u);
        }
    }
}

} // namespace
} // namespace pivra
