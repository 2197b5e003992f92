#include <gtest/gtest.h>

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
    EXPECT_NE(stable_id("\xc3\xa9"), stable_id("e\xcc\x81"));
    EXPECT_EQ(stable_id("\xff\xfe").size(), 16u);
}

TEST(EpochMs, WholeMillisecondsAndZeroBefore1970) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    EXPECT_EQ(epoch_ms(epoch + milliseconds(1500) + microseconds(999)), 1500u);
    EXPECT_EQ(epoch_ms(epoch - seconds(1)), 0u);
    EXPECT_EQ(epoch_ms(epoch), 0u);
}

TEST(NowMs, IsAfter2020AndDoesNotGoBackwardsMuch) {
    const auto a = now_ms();
    const auto b = now_ms();
    EXPECT_GT(a, 1577836800000ULL);
    EXPECT_LE(a, b);
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pivra-base-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
    fs::path dir_;
};

TEST(TemporarySibling, ReplacesTheExtension) {
    EXPECT_EQ(temporary_sibling("/d/settings.json"), fs::path("/d/settings.json.tmp"));
    EXPECT_EQ(temporary_sibling("/d/usage/2024-05-01.json"), fs::path("/d/usage/2024-05-01.json.tmp"));
    EXPECT_EQ(temporary_sibling("/d/notes"), fs::path("/d/notes.json.tmp"));
}

TEST_F(TempFolder, AtomicWriteCreatesThenReplacesAndLeavesNoTemporary) {
    const fs::path file = dir_ / "settings.json";
    ASSERT_TRUE(write_file_atomic(file, "{\"a\":1}", false).ok());
    EXPECT_EQ(read(file), "{\"a\":1}");
    ASSERT_TRUE(write_file_atomic(file, "{}", false).ok());
    EXPECT_EQ(read(file), "{}");
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
}

TEST_F(TempFolder, SecretFilesAreOwnerOnlyEvenOverAReadableLeftover) {
    const fs::path file = dir_ / "api.json";
    const fs::path leftover = dir_ / "api.json.tmp";
    std::ofstream(leftover) << "old";
    ::chmod(leftover.c_str(), 0644);
    ASSERT_TRUE(write_file_atomic(file, "{\"token\":\"t\"}", true).ok());
    EXPECT_EQ(mode_of(file), 0600u);

    const fs::path plain = dir_ / "notes.json";
    ASSERT_TRUE(write_file_atomic(plain, "[]", false).ok());
    EXPECT_EQ(mode_of(plain), 0666u & ~static_cast<unsigned>(::umask(022)));
}

TEST_F(TempFolder, FailureIsAValueWithThePathAndKeepsTheOldFile) {
    const fs::path missing = dir_ / "no-such-folder" / "phone.json";
    const Status result = write_file_atomic(missing, "{}", true);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("phone.json.tmp"), std::string::npos) << result.error().message;

    // A folder standing where the file should go: the rename fails.
    const fs::path blocked = dir_ / "shelf.json";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "x");
    const Status replaced = write_file_atomic(blocked, "[]", false);
    ASSERT_FALSE(replaced.ok());
    EXPECT_TRUE(fs::is_directory(blocked));
}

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
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(data_dir(lookup), c.expected);
    }
}

TEST(ResultType, CarriesValueOrError) {
    const auto parse = [](bool good) -> Result<int> {
        if (good) return 7;
        return Error{"bad"};
    };
    EXPECT_EQ(*parse(true), 7);
    EXPECT_EQ(parse(false).error().message, "bad");
    const Status fine;
    EXPECT_TRUE(fine.ok());
}

} // namespace
} // namespace pivra

namespace pivra {
namespace {

class ReadWholeFile : public TempFolder {};

TEST_F(ReadWholeFile, ARegularFileUpToItsLimitAndNothingElse) {
    ASSERT_TRUE(write_file_atomic(dir_ / "ten", std::string("01234\0" "789", 10), false).ok());
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // nobody ever writes: a blocking open would hang
    fs::create_symlink(dir_ / "ten", dir_ / "link");
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink(dir_ / "fifo", dir_ / "fifo-link");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");
    using Kind = FileReadError::Kind;
    struct Case {
        const char* name;
        std::size_t limit;
        std::optional<std::string> content;
        FileReadError error;
        const char* text;
    };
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
        ASSERT_EQ(read.ok(), c.content.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.content);
            continue;
        }
        EXPECT_EQ(read.error(), c.error);
        EXPECT_EQ(read.error().text(), c.text);
    }
    const FileReadError large{Kind::too_large, 0, 16 * 1024 * 1024};
    EXPECT_EQ(large.text(), "Larger than 16 MiB");
    EXPECT_EQ((FileReadError{Kind::too_large, 0, 64 * 1024}).text(), "Larger than 64 KiB");
}

} // namespace
} // namespace pivra
